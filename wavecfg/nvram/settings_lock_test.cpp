// The settings lock: held from the first hold to the end of the process,
// never by the programs the process starts, and no hang without a lock file.
#include "nvram/settings_lock.h"

#include <fcntl.h>
#include <sys/file.h>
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

}  // namespace
