#include "state.h"

#include <cstring>
#include <filesystem>

#include "kids_fixture.h"
#include "common/text.h"

namespace {

const char A[] = "3c:22:fb:10:20:31";
const char B[] = "a4:83:e7:5b:0c:02";
const char C[] = "f0:18:98:aa:bb:03";
const char kToday[] = "2026-06-10";

TEST(StateRecord, Lines)
{
    struct Case {
        const char *line;
        bool with_blocked, ok;
        uint32_t used;
        int32_t blocked;
    } cases[] = {
        {"3c:22:fb:10:20:31 1800 1", true, true, 1800, 1},
        {"3c:22:fb:10:20:31 0 0", true, true, 0, 0},
        {"3c:22:fb:10:20:31 4294967295 0", true, true, 0xFFFFFFFFu, 0},
        {"3c:22:fb:10:20:31 1800", false, true, 1800, -1},
        {"3c:22:fb:10:20:31 4294967296 0", true, false, 0, 0},  // past 32 bits
        {"3c:22:fb:10:20:31 00000000001 0", true, false, 0, 0},  // 11 digits
        {"3c:22:fb:10:20:31 1800", true, false, 0, 0},           // no flag
        {"3c:22:fb:10:20:31 1800 1", false, false, 0, 0},        // more after it
        {"3c:22:fb:10:20:31 1800 2", true, false, 0, 0},
        {"3c:22:fb:10:20:31  1800 1", true, false, 0, 0},
        {"3c:22:fb:10:20:31 -5 1", true, false, 0, 0},
        {"3c:22:fb:10:20:31 +5 1", true, false, 0, 0},
        {"3c:22:fb:10:20:31 5x 1", true, false, 0, 0},
        {"3c:22:fb:10:20:3 1800 1", true, false, 0, 0},
        {"../../etc/passwd 1 1", true, false, 0, 0},
        {"3c:22:fb:10:20:31", true, false, 0, 0},
        {"", true, false, 0, 0},
        {"Date=2026-06-10", true, false, 0, 0},
    };
    for (const Case &c : cases) {
        char mac[MAC_SIZE] = "unchanged";
        uint32_t used = 7;
        int32_t blocked = -1;
        EXPECT_EQ(parse_state_record(c.line, c.with_blocked, mac, &used, &blocked), c.ok)
            << c.line;
        if (c.ok) {
            EXPECT_STREQ(mac, A) << c.line;
            EXPECT_EQ(used, c.used) << c.line;
            EXPECT_EQ(blocked, c.blocked) << c.line;
        } else {
            EXPECT_STREQ(mac, "unchanged") << c.line;
            EXPECT_EQ(used, 7u) << c.line;
        }
    }
}

class State : public KidsDir {
protected:
    void SetUp() override
    {
        KidsDir::SetUp();
        store_ = dir_ + "/etc/kidstimer";
        std::filesystem::create_directories(dir_ + "/etc");
        kids_store_dir = store_.c_str();
    }
    void TearDown() override
    {
        kids_store_dir = "/etc/kidstimer";
        KidsDir::TearDown();
    }
    int add(const char *mac)
    {
        for (int i = 0; i < MAX_CLIENTS; i++) {
            if (client_table[i].free) {
                client_table[i].free = 0;
                client_table[i].valid = 1;
                copy_text(client_table[i].mac, mac, MAC_SIZE);
                return i;
            }
        }
        return -1;
    }
    // A fresh table of the clients given, as a restarted daemon has it
    // after its conf files.
    void fresh_table(std::initializer_list<const char *> macs)
    {
        clear_client_table();
        for (const char *m : macs)
            add(m);
    }
    std::string state() const { return slurp(dir_ + "/state"); }
    std::string usage() const { return slurp(store_ + "/usage"); }
    bool written(const std::string &path)
    {
        bool there = std::filesystem::exists(path);
        std::filesystem::remove(path);
        return there;
    }

    std::string store_;
};

TEST_F(State, SavedThenRestoredByARestartAndAfterAReboot)
{
    fresh_table({C, A, B});
    restore_state(kToday, 1000);  // no files yet
    client_table[1].used_seconds = 100;  // A: 100 s, and a period since 950
    client_table[1].online_since = 950;
    client_table[1].blocked = 1;
    client_table[0].used_seconds = 5;  // C
    save_state(kToday, 1030, SaveWhen::all_now);
    // Sorted by MAC; B has nothing to keep.
    EXPECT_EQ(state(), std::string("Date=2026-06-10\n") + A + " 180 1\n" + C + " 5 0\n");
    EXPECT_EQ(usage(), std::string("Date=2026-06-10\n") + A + " 180\n" + C + " 5\n");

    // A restart: counts and blocked flags from the state file, the period
    // starts again when the client is next seen.
    fresh_table({A, B, C});
    restore_state(kToday, 5);
    EXPECT_EQ(client_table[0].used_seconds, 180u);
    EXPECT_EQ(client_table[0].online_since, 0u);
    EXPECT_EQ(client_table[0].blocked, 1);
    EXPECT_EQ(client_table[2].used_seconds, 5u);
    EXPECT_EQ(client_table[2].blocked, 0);
    EXPECT_EQ(client_table[1].used_seconds, 0u);

    // The next day: no count; what is on the access lists still is.
    fresh_table({A, B, C});
    restore_state("2026-06-11", 5);
    EXPECT_EQ(client_table[0].used_seconds, 0u);
    EXPECT_EQ(client_table[0].blocked, 1);
    EXPECT_EQ(client_table[2].used_seconds, 0u);

    // A reboot: /tmp is empty, the counts come from the usage file and
    // nothing is blocked.
    std::filesystem::remove(dir_ + "/state");
    fresh_table({A, B, C});
    restore_state(kToday, 5);
    EXPECT_EQ(client_table[0].used_seconds, 180u);
    EXPECT_EQ(client_table[0].blocked, 0);
    EXPECT_EQ(client_table[2].used_seconds, 5u);
    // ... and of another day, none.
    fresh_table({A, B, C});
    restore_state("2026-06-11", 5);
    EXPECT_EQ(client_table[0].used_seconds, 0u);
}

// The state file at most once a minute, the usage file at most once every
// ten minutes, each only when what it holds changed; at once when asked.
TEST_F(State, WrittenOnlyWhenChangedAndNoOftenerThanTheirPeriods)
{
    fresh_table({A});
    restore_state(kToday, 1000);
    const std::string st = dir_ + "/state", us = store_ + "/usage";
    struct Step {
        uint32_t now;
        uint32_t used;  // A's count before the save
        SaveWhen when;
        bool state, usage;  // written
    } steps[] = {
        {1001, 0, SaveWhen::due, false, false},     // nothing to keep
        {1030, 10, SaveWhen::due, false, false},    // changed, too soon
        {1060, 11, SaveWhen::due, true, false},     // a minute after start-up
        {1100, 12, SaveWhen::due, false, false},
        {1120, 13, SaveWhen::due, true, false},
        {1500, 13, SaveWhen::due, false, false},    // nothing changed
        {1599, 14, SaveWhen::due, true, false},
        {1600, 15, SaveWhen::due, true, true},      // ten minutes: both
        {1601, 16, SaveWhen::state_now, true, false},
        {1602, 17, SaveWhen::all_now, true, true},
        {1603, 17, SaveWhen::all_now, false, false},  // nothing changed
        {9000, 17, SaveWhen::due, false, false},    // an idle router
    };
    for (const Step &s : steps) {
        client_table[0].used_seconds = s.used;
        save_state(kToday, s.now, s.when);
        EXPECT_EQ(written(st), s.state) << s.now;
        EXPECT_EQ(written(us), s.usage) << s.now;
    }
}

// Records of MACs no longer in the table are dropped at the next save; a
// restarted daemon that finds what it would write saves nothing. (Lines
// that do not parse are reported on the console: the end-to-end tests have
// those.)
TEST_F(State, GoneClientsDroppedAndNothingRewrittenAfterARestart)
{
    std::filesystem::create_directories(store_);
    spew(dir_ + "/state", std::string("Date=2026-06-10\n") + A + " 300 0\n" + B + " 40 0\n");
    spew(store_ + "/usage", std::string("Date=2026-06-10\n") + A + " 200\n");
    fresh_table({A});
    restore_state(kToday, 10);
    EXPECT_EQ(client_table[0].used_seconds, 300u);
    save_state(kToday, 10, SaveWhen::all_now);
    EXPECT_EQ(state(), std::string("Date=2026-06-10\n") + A + " 300 0\n");
    EXPECT_EQ(usage(), std::string("Date=2026-06-10\n") + A + " 300\n");

    fresh_table({A, B});
    restore_state(kToday, 10);
    std::filesystem::remove(dir_ + "/state");
    std::filesystem::remove(store_ + "/usage");
    save_state(kToday, 10, SaveWhen::all_now);
    EXPECT_FALSE(std::filesystem::exists(dir_ + "/state"));
    EXPECT_FALSE(std::filesystem::exists(store_ + "/usage"));

    // A count cleared to nothing leaves an empty file.
    client_table[0].used_seconds = 0;
    save_state(kToday, 10, SaveWhen::all_now);
    EXPECT_EQ(state(), "");
    EXPECT_EQ(usage(), "");
}

// set_acl tells of a block before its first add and of an unblock after its
// last delete: a daemon ended in between has the client counted as blocked.
using AclChanged = SimRoot;
struct Seen {
    std::string log;
    int32_t blocked;
};
std::vector<Seen> seen;
const ClientRecord *watched;
std::string sim_log_path;

TEST_F(AclChanged, BeforeTheFirstAddAndAfterTheLastDelete)
{
    ClientRecord rec{};
    copy_text(rec.mac, A, MAC_SIZE);
    watched = &rec;
    sim_log_path = root_ + "/sim/log";
    seen.clear();
    acl_changed = [] { seen.push_back({slurp(sim_log_path), watched->blocked}); };
    set_acl(rec, 0);
    set_acl(rec, 1);
    acl_changed = nullptr;
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].log, "");
    EXPECT_EQ(seen[0].blocked, 1);
    EXPECT_EQ(seen[1].log, acl_log("ACLAddEntry", A) + acl_log("ACLDelEntry", A));
    EXPECT_EQ(seen[1].blocked, 0);
}

}  // namespace
