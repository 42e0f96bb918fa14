// Unit-test fixture of kids: a scratch folder as kids_dir, a cleared table,
// global flags 0. SimRoot adds a simulated router folder (SIM_ROOT) whose
// six Wi-Fi interfaces the iwpriv stand-in of the build edits.
#pragma once

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sys/resource.h>

#include "kids.h"

inline std::string slurp(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

inline void spew(const std::string &path, const std::string &data)
{
    std::ofstream(path, std::ios::binary) << data;
}

// Files may grow to `bytes` only while it lives, as on a full /tmp: a write
// past that fails (SIGXFSZ ignored).
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        old_handler_ = signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &old_);
        struct rlimit lim = {bytes, old_.rlim_max};
        setrlimit(RLIMIT_FSIZE, &lim);
    }
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &old_);
        signal(SIGXFSZ, old_handler_);
    }

private:
    struct rlimit old_;
    sighandler_t old_handler_;
};

class KidsDir : public ::testing::Test {
protected:
    void SetUp() override
    {
        char tmpl[] = "/tmp/kids_test.XXXXXX";
        dir_ = mkdtemp(tmpl);
        kids_dir = dir_.c_str();
        clear_client_table();
        count_day = DayClock{};
        global_timer_on = 0;
        global_schedule_on = 0;
    }
    void TearDown() override
    {
        kids_dir = "/tmp/kidstimer";
        (void)!system(("rm -rf '" + dir_ + "'").c_str());
    }
    std::string conf(const std::string &mac) const { return dir_ + "/" + mac + ".conf"; }

    std::string dir_;
};

class SimRoot : public KidsDir {
protected:
    static constexpr const char *kIfs[ACL_IF_COUNT] = {"ra0", "ra1", "ra2", "rai0", "rai1", "rai2"};

    void SetUp() override
    {
        KidsDir::SetUp();
        root_ = dir_ + "/root";
        for (const char *ifc : kIfs)
            (void)!system(("mkdir -p '" + root_ + "/sim/wifi/" + ifc + "'").c_str());
        setenv("SIM_ROOT", root_.c_str(), 1);
        const char *path = getenv("PATH");
        old_path_ = path ? path : "/usr/bin:/bin";
        setenv("PATH", (std::string(BUILD_BIN) + ":" + old_path_).c_str(), 1);
        for (int i = 0; i < ACL_IF_COUNT; i++)
            snprintf(interface_names[i], IFNAME_SIZE, "%s", kIfs[i]);
    }
    void TearDown() override
    {
        setenv("PATH", old_path_.c_str(), 1);
        unsetenv("SIM_ROOT");
        KidsDir::TearDown();
    }
    std::string log() const { return slurp(root_ + "/sim/log"); }
    std::string acl(const char *ifc) const { return slurp(root_ + "/sim/wifi/" + ifc + "/acl"); }
    // The log of one set_acl on the six interfaces.
    static std::string acl_log(const char *key, const std::string &mac)
    {
        std::string out;
        for (const char *ifc : kIfs)
            out += std::string("iwpriv ") + ifc + " set " + key + "=" + mac + "\n";
        return out;
    }

    std::string root_;
    std::string old_path_;
};
