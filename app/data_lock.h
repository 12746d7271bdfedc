#pragma once
// One copy of the game a data folder: two copies on the same folder would
// each keep their own balance in memory and overwrite each other's store.
// The lock is the kernel's advisory lock on the folder itself, so it needs no
// file of its own, works in a folder the game may not write, and goes away
// with the process however it ends (a crash or kill -9 included).
#include <string>

namespace j36app {

/// What the second copy tells its player, on screen and in the log.
inline constexpr const char* kAlreadyRunningLine = "jigsaw36 is already running with this data folder";

class DataFolderLock {
public:
    enum class Result { Taken, HeldElsewhere, Unavailable };

    DataFolderLock() = default;
    ~DataFolderLock();
    DataFolderLock(const DataFolderLock&) = delete;
    DataFolderLock& operator=(const DataFolderLock&) = delete;

    /// Takes the lock on `dir` without waiting. Unavailable: the folder could
    /// not be opened or locked for another reason (`why` says which); the
    /// caller decides whether to run without it.
    Result take(const std::string& dir, std::string& why);
    bool held() const { return fd_ >= 0; }
    void release();

private:
    int fd_ = -1;
};

}  // namespace j36app
