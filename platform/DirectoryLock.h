#pragma once

#include <optional>
#include <string>

namespace platform {

// One session per working directory, whichever program runs it: each takes this lock on the
// canonical current directory before it logs in, and holds it until it ends. The lock lives in
// the user's private folder, so only the user's own programs meet there; the kernel drops it
// when the holder ends, however it ends.
class DirectoryLock {
public:
    // Takes the lock for program (its name, said to a program that finds the lock taken).
    explicit DirectoryLock(std::string program);
    ~DirectoryLock();

    DirectoryLock(const DirectoryLock&) = delete;
    DirectoryLock& operator=(const DirectoryLock&) = delete;

    // Whether this program holds the lock. Without a private folder nothing can be locked,
    // and the program goes on as if it held it.
    bool held() const { return held_; }
    // Who holds it, when held() is false: "NAME (process PID)", as the holder wrote it.
    const std::string& holder() const { return holder_; }

private:
    int fd_ = -1;
    bool held_ = true;
    std::string holder_;
};

}  // namespace platform
