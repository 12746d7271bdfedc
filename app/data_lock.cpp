/*
 * Opens the data folder itself and puts an exclusive, non-waiting flock on that descriptor, so the
 * lock lasts exactly as long as fd_ stays open and ends in release() or the destructor.
 */
#include "app/data_lock.h"

#include <cerrno>
#include <cstring>

#if defined(__unix__) || defined(__APPLE__)
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#define J36_HAVE_FLOCK 1
#endif

namespace j36app {

DataFolderLock::~DataFolderLock() { release(); }

DataFolderLock::Result DataFolderLock::take(const std::string& dir, std::string& why) {
    // Drops a lock taken earlier, so a failed second take leaves held() false.
    release();
#ifdef J36_HAVE_FLOCK
    const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        why = std::strerror(errno);
        return Result::Unavailable;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        // close() may change errno, so it is saved first.
        const int e = errno;
        ::close(fd);
        if (e == EWOULDBLOCK) return Result::HeldElsewhere;
        why = std::strerror(e);
        return Result::Unavailable;
    }
    fd_ = fd;
    return Result::Taken;
#else
    (void)dir;
    why = "no folder locks on this system";
    return Result::Unavailable;
#endif
}

void DataFolderLock::release() {
#ifdef J36_HAVE_FLOCK
    if (fd_ >= 0) ::close(fd_);  // closing the last descriptor drops the lock
#endif
    fd_ = -1;
}

}  // namespace j36app
