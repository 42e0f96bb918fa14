// One daemon at a time: the daemon lock, held by another process for a
// while or for good.
#include "kids_lock.h"

#include <csignal>
#include <spawn.h>
#include <cstdlib>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "kids_fixture.h"

extern char **environ;

namespace {

class DaemonLock : public ::testing::Test {
protected:
    void SetUp() override
    {
        char tmpl[] = "/tmp/kids_lock.XXXXXX";
        dir_ = mkdtemp(tmpl);
        // As on the router: /var is there, the daemon makes /var/run.
        mkdir((dir_ + "/var").c_str(), 0755);
        path_ = dir_ + "/var/run/kids.pid";
        second_ = dir_ + "/kidstimer/.kids.pid";
    }
    void TearDown() override { (void)!system(("rm -rf '" + dir_ + "'").c_str()); }
    // A process that takes the lock as a daemon does and holds it for
    // `seconds`; returns once it holds it.
    pid_t holder(int seconds)
    {
        int ready[2];
        EXPECT_EQ(pipe(ready), 0);
        pid_t pid = fork();
        if (pid == 0) {
            close(ready[0]);
            bool held = hold_daemon_lock(path_.c_str(), second_.c_str(), 0);
            record_daemon_pid();
            (void)!write(ready[1], held ? "y" : "n", 1);
            sleep(static_cast<unsigned>(seconds));
            _exit(0);
        }
        close(ready[1]);
        char c = 0;
        EXPECT_EQ(read(ready[0], &c, 1), 1);
        EXPECT_EQ(c, 'y');
        close(ready[0]);
        return pid;
    }
    std::string dir_, path_, second_;
};

TEST_F(DaemonLock, SecondDaemonWaitsForTheFirstToEndElseNamesItAndRefuses)
{
    // Held for good: refused after the wait, with the holder's pid.
    pid_t first = holder(60);
    testing::internal::CaptureStderr();
    time_t start = time(nullptr);
    EXPECT_FALSE(hold_daemon_lock(path_.c_str(), second_.c_str(), 1));
    EXPECT_GE(time(nullptr) - start, 1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "kids: already running as pid " + std::to_string(first) + "\n");
    EXPECT_EQ(slurp(path_), std::to_string(first) + "\n");
    EXPECT_EQ(slurp(second_), std::to_string(first) + "\n");
    kill(first, SIGKILL);
    waitpid(first, nullptr, 0);

    // Ended within the wait (killall kids; kids): taken over, the file now
    // names the new holder.
    pid_t second = holder(1);
    testing::internal::CaptureStderr();
    EXPECT_TRUE(hold_daemon_lock(path_.c_str(), second_.c_str(), 30));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    record_daemon_pid();
    EXPECT_EQ(slurp(path_), std::to_string(getpid()) + "\n");
    waitpid(second, nullptr, 0);
}

TEST_F(DaemonLock, ProgramsTheDaemonStartedDoNotKeepIt)
{
    // A daemon that started a program (iwpriv) and ended while it runs: the
    // program does not hold the lock, a new daemon takes it at once.
    int pids[2];
    ASSERT_EQ(pipe(pids), 0);
    pid_t daemon = fork();
    if (daemon == 0) {
        bool held = hold_daemon_lock(path_.c_str(), second_.c_str(), 0);
        pid_t prog = 0;
        char sleep_arg[] = "sleep", seconds[] = "30";
        char *argv[] = {sleep_arg, seconds, nullptr};
        if (held && posix_spawnp(&prog, "sleep", nullptr, nullptr, argv, environ) != 0)
            prog = 0;
        (void)!write(pids[1], &prog, sizeof prog);
        _exit(0);
    }
    close(pids[1]);
    pid_t prog = 0;
    ASSERT_EQ(read(pids[0], &prog, sizeof prog), static_cast<ssize_t>(sizeof prog));
    close(pids[0]);
    waitpid(daemon, nullptr, 0);
    ASSERT_GT(prog, 0);
    testing::internal::CaptureStderr();
    EXPECT_TRUE(hold_daemon_lock(path_.c_str(), second_.c_str(), 0));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    kill(prog, SIGKILL);
}

// Either lock file alone keeps a second daemon out: one that can use only
// the second (a link planted at the first, its folder gone) is refused while
// the first daemon holds both, and runs when none does; with neither usable
// no daemon runs.
TEST_F(DaemonLock, EitherFileAloneKeepsASecondDaemonOut)
{
    const std::string link = "ln -s /nowhere '" + path_ + "'";
    const std::string loop = "Too many levels of symbolic links\n";
    const std::pair<std::string, std::string> odd[] = {
        {"rm -f '" + path_ + "' && " + link, path_ + ": " + loop},
        {"rm -rf '" + dir_ + "/var'", path_ + ": No such file or directory\n"}};
    for (const auto &[make_odd, report] : odd) {
        SCOPED_TRACE(make_odd);
        ASSERT_EQ(system(("rm -rf '" + dir_ + "'/* && mkdir '" + dir_ + "/var'").c_str()), 0);
        pid_t first = holder(60);
        ASSERT_EQ(system(make_odd.c_str()), 0);
        testing::internal::CaptureStderr();
        EXPECT_FALSE(hold_daemon_lock(path_.c_str(), second_.c_str(), 0));
        EXPECT_EQ(testing::internal::GetCapturedStderr(),
                  report + "kids: already running as pid " + std::to_string(first) + "\n");
        kill(first, SIGKILL);
        waitpid(first, nullptr, 0);

        // The first gone: the second file alone, told.
        testing::internal::CaptureStderr();
        pid_t child = fork();
        if (child == 0)
            _exit(hold_daemon_lock(path_.c_str(), second_.c_str(), 0) ? 0 : 1);
        int status = -1;
        waitpid(child, &status, 0);
        EXPECT_EQ(status, 0);
        EXPECT_EQ(testing::internal::GetCapturedStderr(),
                  report + "kids: one daemon kept by " + second_ + " alone\n");
    }

    // Neither file usable: refused.
    ASSERT_EQ(system(("rm -rf '" + dir_ + "'/* && mkdir -p '" + dir_ + "/var/run' '" + second_ +
                      "' && " + link)
                         .c_str()),
              0);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(hold_daemon_lock(path_.c_str(), second_.c_str(), 0));
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              path_ + ": " + loop + second_ + ": Is a directory\n" +
                  "kids: no lock file keeps a second daemon out, not started\n");
}

}  // namespace
