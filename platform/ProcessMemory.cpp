/*
 * Clears and reads the process's dumpable flag through prctl; the read returns the flag, zero
 * meaning private.
 */
#include "platform/ProcessMemory.h"

#include <sys/prctl.h>

namespace platform {

bool ProcessMemory::KeepPrivate() {
    return ::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0) == 0;
}

bool ProcessMemory::IsPrivate() {
    return ::prctl(PR_GET_DUMPABLE, 0, 0, 0, 0) == 0;
}

}  // namespace platform
