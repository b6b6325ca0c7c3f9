#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace platform {

// Replaces the file at path with bytes, all or nothing: the bytes go to a temporary file
// beside it, which is flushed to disk and renamed over the old one, so a crash or a full disk
// never leaves a truncated file. A symbolic link is followed: the file it leads to is replaced
// and the link stays. A new file is created with newFileMode (narrowed by the umask); an
// existing one keeps its mode, and its owner when the caller is root. A file or directory
// without its owner's write bit is left alone even when the system would let the caller write
// (root), and so is anything that is not a regular file. Temporaries left behind by a save
// that was killed are removed. False, with the old file unchanged, when anything fails.
bool ReplaceFile(const std::string& path, std::string_view bytes, unsigned newFileMode);

// The same for a file that lives only while its program runs, in a folder of the user's own
// (a status in the runtime folder): readers still see the old bytes or the new ones whole, but
// nothing is flushed to disk and no leftovers are looked for, which a file rewritten at every
// change cannot afford. The bytes go to "PATH.new" first. False when anything fails.
bool ReplaceVolatileFile(const std::string& path, std::string_view bytes, unsigned mode);

// Adds bytes to the end of the file at path and flushes them to disk, when the file is a
// regular one of exactly expectedSize bytes with its owner's write bit: what its writer last
// left there, so that what goes before the new bytes is never touched. A crash can then cost
// only the bytes being added. False, and nothing written, when the file is not as expected;
// false too when writing fails, which may leave part of the bytes behind for the caller to
// mend by replacing the file.
bool AppendFile(const std::string& path, std::size_t expectedSize, std::string_view bytes);

}  // namespace platform
