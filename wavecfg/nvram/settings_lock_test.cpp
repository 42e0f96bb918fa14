// The settings lock: held from the first hold to the end of the process,
// never by the programs the process starts, and no hang without a lock file.
#include "nvram/settings_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

namespace {

class SettingsLock : public ::testing::Test {
protected:
    void SetUp() override
    {
        char tmpl[] = "/tmp/settingslock.XXXXXX";
        dir_ = mkdtemp(tmpl);
    }
    void TearDown() override
    {
        settings_lock_use(nullptr);
        ASSERT_EQ(system(("rm -rf '" + dir_ + "'").c_str()), 0);
    }
    // Whether another open of `file` could take the lock right now.
    static bool free_now(const std::string &file)
    {
        int fd = open(file.c_str(), O_RDWR | O_CLOEXEC);
        if (fd < 0)
            return true;
        bool ok = flock(fd, LOCK_EX | LOCK_NB) == 0;
        close(fd);
        return ok;
    }
    static mode_t mode_of(const std::string &file)
    {
        struct stat st;
        return lstat(file.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
    }
    // settings_lock_hold() on `file`; what it wrote on standard error.
    static std::string hold(const std::string &file)
    {
        settings_lock_use(file.c_str());
        testing::internal::CaptureStderr();
        settings_lock_hold();
        return testing::internal::GetCapturedStderr();
    }
    static void make_file(const std::string &file, mode_t mode)
    {
        int fd = open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        ASSERT_GE(fd, 0) << file;
        ASSERT_EQ(fchmod(fd, mode), 0);
        close(fd);
    }
    std::string dir_;
};

// The lock folder is made when missing. A child takes the lock, is seen
// holding it, then execs a shell: were the lock's descriptor inherited, the
// shell would still hold it.
TEST_F(SettingsLock, HeldByTheProcessNotByTheProgramsItStarts)
{
    std::string file = dir_ + "/lock/wavecfg.lock", out = dir_ + "/after_exec";
    int ready[2], go[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(go), 0);
    pid_t pid = fork();
    if (pid == 0) {
        settings_lock_use(file.c_str());
        settings_lock_hold();
        settings_lock_hold();  // held once, not twice
        char c = 'x';
        if (write(ready[1], &c, 1) != 1 || read(go[0], &c, 1) != 1)
            _exit(2);
        std::string cmd = "flock -n -x '" + file + "' true; echo $? > '" + out + "'";
        execl("/bin/sh", "sh", "-c", cmd.c_str(), static_cast<char *>(nullptr));
        _exit(127);
    }
    char c;
    ASSERT_EQ(read(ready[0], &c, 1), 1);
    EXPECT_FALSE(free_now(file));
    ASSERT_EQ(write(go[1], "x", 1), 1);
    int st = 0;
    ASSERT_EQ(waitpid(pid, &st, 0), pid);
    std::ifstream in(out);
    std::string status;
    in >> status;
    EXPECT_EQ(status, "0");
    EXPECT_TRUE(free_now(file));
}

TEST_F(SettingsLock, UnusableLockFileIsReportedAndTheRunGoesOn)
{
    std::string file = dir_ + "/no/such/folder/wavecfg.lock";
    settings_lock_use(file.c_str());
    testing::internal::CaptureStderr();
    settings_lock_hold();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), file + ": No such file or directory\n");
}

// Whoever can open the lock file can flock it and keep every run waiting:
// it is made 0600 whatever the umask, and one of ours left 0644 by an older
// build becomes 0600. (This process keeps holding both; the files go with
// the test's folder.)
TEST_F(SettingsLock, LockFileIsPrivate)
{
    std::string made = dir_ + "/made.lock", old = dir_ + "/old.lock";
    make_file(old, 0644);
    mode_t umask_before = umask(0);
    std::string err_made = hold(made), err_old = hold(old);
    umask(umask_before);
    for (const std::string &file : {made, old}) {
        SCOPED_TRACE(file);
        EXPECT_EQ(mode_of(file), 0600u);
        EXPECT_FALSE(free_now(file));
    }
    EXPECT_EQ(err_made, "");
    EXPECT_EQ(err_old, "");
}

// A symbolic link where the lock file belongs is never followed, dangling or
// not: nothing is made or changed at its target, the run is told and goes on
// without the lock.
TEST_F(SettingsLock, SymbolicLinkIsNotFollowed)
{
    std::string file = dir_ + "/wavecfg.lock";
    std::string missing = dir_ + "/made-by-the-link", present = dir_ + "/someone-elses";
    make_file(present, 0644);
    for (const std::string &target : {missing, present}) {
        SCOPED_TRACE(target);
        unlink(file.c_str());
        ASSERT_EQ(symlink(target.c_str(), file.c_str()), 0);
        EXPECT_EQ(hold(file), file + ": Too many levels of symbolic links\n");
        EXPECT_TRUE(free_now(target));
    }
    EXPECT_NE(access(missing.c_str(), F_OK), 0);
    EXPECT_EQ(mode_of(present), 0644u);
}

// A lock file that another user owns could be held by that user: it is not
// used, and not changed.
TEST_F(SettingsLock, LockFileOfAnotherUserIsNotUsed)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "only root can give a file to another user";
    std::string file = dir_ + "/wavecfg.lock";
    make_file(file, 0644);
    ASSERT_EQ(chown(file.c_str(), 65534, 65534), 0);
    EXPECT_EQ(hold(file), file + ": not a plain file of this user, lock not taken\n");
    EXPECT_TRUE(free_now(file));
    EXPECT_EQ(mode_of(file), 0644u);
}

}  // namespace
