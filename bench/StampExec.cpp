// Stamps the moment just before it runs the program it is given, so that the program's own
// stamps can be timed from its exec rather than from a shell's reading of its output.
#include <unistd.h>

#include <cstdio>

#include "platform/BenchStamp.h"

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fputs("usage: stamp-exec PROGRAM [ARGUMENT]...\n", stderr);
        return 2;
    }
    platform::BenchStamp::Mark("exec");
    ::execvp(argv[1], argv + 1);
    std::perror(argv[1]);
    return 127;
}
