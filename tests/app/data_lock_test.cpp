// One copy of the game a data folder: the second is refused while the first
// lives, and the lock goes with the first however it ends.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>

#include "app/data_lock.h"
#include "support/helpers.h"

namespace fs = std::filesystem;
using j36app::DataFolderLock;

namespace {

std::string freshFolder() {
    const auto* t = ::testing::UnitTest::GetInstance()->current_test_info();
    const fs::path dir = j36test::scratchPath(std::string("lock-") + t->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir.string();
}

/// A child process that takes the lock, says so through a pipe and waits to be killed.
pid_t holderProcess(const std::string& dir) {
    int p[2];
    if (pipe(p) != 0) return -1;
    const pid_t pid = fork();
    if (pid == 0) {
        close(p[0]);
        DataFolderLock lock;
        std::string why;
        const char ok = lock.take(dir, why) == DataFolderLock::Result::Taken ? 'y' : 'n';
        (void)!write(p[1], &ok, 1);
        for (;;) pause();
    }
    close(p[1]);
    char got = 0;
    const bool taken = read(p[0], &got, 1) == 1 && got == 'y';
    close(p[0]);
    if (!taken) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        return -1;
    }
    return pid;
}

}  // namespace

TEST(DataFolderLock, ASecondCopyIsRefusedUntilTheFirstDiesEvenByKill) {
    const std::string dir = freshFolder();
    const pid_t first = holderProcess(dir);
    ASSERT_GT(first, 0);
    std::string why;
    DataFolderLock second;
    EXPECT_EQ(second.take(dir, why), DataFolderLock::Result::HeldElsewhere);
    EXPECT_FALSE(second.held());

    kill(first, SIGKILL);  // no chance to clean up: the kernel lets go
    waitpid(first, nullptr, 0);
    EXPECT_EQ(second.take(dir, why), DataFolderLock::Result::Taken) << why;
    EXPECT_TRUE(second.held());

    // Within one process too, a second lock on the folder is refused; releasing hands it on.
    DataFolderLock third;
    EXPECT_EQ(third.take(dir, why), DataFolderLock::Result::HeldElsewhere);
    second.release();
    EXPECT_EQ(third.take(dir, why), DataFolderLock::Result::Taken) << why;
    EXPECT_TRUE(fs::is_empty(dir)) << "the lock leaves no file behind";
    fs::remove_all(dir);
}

TEST(DataFolderLock, AFolderTheGameMayNotWriteIsStillLockedAMissingOneIsNot) {
    const std::string dir = freshFolder();
    chmod(dir.c_str(), 0555);
    std::string why;
    DataFolderLock a, b;
    EXPECT_EQ(a.take(dir, why), DataFolderLock::Result::Taken) << why;
    EXPECT_EQ(b.take(dir, why), DataFolderLock::Result::HeldElsewhere);
    chmod(dir.c_str(), 0755);
    fs::remove_all(dir);

    DataFolderLock c;
    EXPECT_EQ(c.take(dir + "/nowhere", why), DataFolderLock::Result::Unavailable);
    EXPECT_FALSE(why.empty());
}
