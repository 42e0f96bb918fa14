#include "state.h"

#include <cstring>
#include <filesystem>
#include <functional>

#include "children.h"
#include "kids_fixture.h"
#include "common/text.h"

namespace {

const char A[] = "3c:22:fb:10:20:31";
const char B[] = "a4:83:e7:5b:0c:02";
const char C[] = "f0:18:98:aa:bb:03";

TEST(StateRecord, Lines)
{
    struct Case {
        const char *line;
        int numbers;  // 0: not a record
        uint32_t used;
        int32_t blocked;
        uint32_t since;
    } cases[] = {
        {"3c:22:fb:10:20:31 1800 1", 2, 1800, 1, 0},
        {"3c:22:fb:10:20:31 0 0", 2, 0, 0, 0},
        {"3c:22:fb:10:20:31 4294967295 0", 2, 0xFFFFFFFFu, 0, 0},
        {"3c:22:fb:10:20:31 1800", 1, 1800, 0, 0},  // an earlier usage record
        {"3c:22:fb:10:20:31 60 0 4294967295", 3, 60, 0, 0xFFFFFFFFu},
        {"3c:22:fb:10:20:31 60 0 1 2", 0, 0, 0, 0},
        {"3c:22:fb:10:20:31 4294967296 0", 0, 0, 0, 0},  // past 32 bits
        {"3c:22:fb:10:20:31 00000000001 0", 0, 0, 0, 0},  // 11 digits
        {"3c:22:fb:10:20:31 1800 2", 0, 0, 0, 0},
        {"3c:22:fb:10:20:31 1800 ", 0, 0, 0, 0},
        {"3c:22:fb:10:20:31  1800 1", 0, 0, 0, 0},
        {"3c:22:fb:10:20:31 -5 1", 0, 0, 0, 0},
        {"3c:22:fb:10:20:31 +5 1", 0, 0, 0, 0},
        {"3c:22:fb:10:20:31 5x 1", 0, 0, 0, 0},
        {"3c:22:fb:10:20:3 1800 1", 0, 0, 0, 0},
        {"../../etc/passwd 1 1", 0, 0, 0, 0},
        {"3c:22:fb:10:20:31", 0, 0, 0, 0},
        {"", 0, 0, 0, 0},
        {"Date=2026-06-10", 0, 0, 0, 0},
    };
    for (const Case &c : cases) {
        char mac[MAC_SIZE] = "unchanged";
        uint32_t used = 7, since = 7;
        int32_t blocked = -1;
        EXPECT_EQ(parse_state_record(c.line, mac, &used, &blocked, &since), c.numbers) << c.line;
        if (c.numbers) {
            EXPECT_STREQ(mac, A) << c.line;
            EXPECT_EQ(used, c.used) << c.line;
            EXPECT_EQ(blocked, c.blocked) << c.line;
            EXPECT_EQ(since, c.since) << c.line;
        } else {
            EXPECT_STREQ(mac, "unchanged") << c.line;
            EXPECT_EQ(used, 7u) << c.line;
        }
    }
}

class State : public SimRoot {
protected:
    void SetUp() override
    {
        SimRoot::SetUp();
        store_ = dir_ + "/etc/kidstimer";
        std::filesystem::create_directories(dir_ + "/etc");
        kids_store_dir = store_.c_str();
        boot_ = dir_ + "/boot_id";
        spew(boot_, "boot-1\n");
        kids_boot_id_path = boot_.c_str();
    }
    void TearDown() override
    {
        kids_store_dir = "/etc/kidstimer";
        kids_boot_id_path = "/proc/sys/kernel/random/boot_id";
        SimRoot::TearDown();
    }
    int add(const char *mac)
    {
        for (int i = 0; i < MAX_CLIENTS; i++) {
            if (client_table[i].free) {
                ClientRecord &rec = client_table[i];
                rec.free = 0;
                rec.valid = 1;
                rec.timer_on = 1;
                rec.limit_minutes = 120;
                copy_text(rec.mac, mac, MAC_SIZE);
                return i;
            }
        }
        return -1;
    }
    // A fresh table of the clients given (timer on, 2 hours), as a restarted
    // daemon has it after its conf files.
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

    std::string store_, boot_;
};

// A restart of the daemon carries the running period on; after a reboot (or
// with a state file of another boot) the usage file's counts and blocks are
// taken (the Wi-Fi watch puts the blocks on the lists).
TEST_F(State, RestartCarriesThePeriodRebootBlocksAgain)
{
    fresh_table({C, A, B});
    restore_state(1000);  // no files yet
    count_day.date = 20261216;
    client_table[1].used_seconds = 100;  // A: 100 s, and a period since 950
    client_table[1].online_since = 950;
    client_table[1].blocked = 1;
    client_table[0].used_seconds = 5;  // C
    save_state(1030, SaveWhen::now);
    // Sorted by MAC; B has nothing to keep. A's saved count runs ahead.
    EXPECT_EQ(state(), std::string("Date=2026-12-16\nBoot=boot-1 1000 0 1030\n") + A +
                           " 100 1 950\n" + C + " 5 0\n");
    EXPECT_EQ(usage(), std::string("Date=2026-12-16\n") + A + " 900 1\n" + C + " 5 0\n");

    fresh_table({A, B, C});
    restore_state(1100);
    EXPECT_EQ(client_table[0].used_seconds, 100u);
    EXPECT_EQ(client_table[0].online_since, 950u);
    EXPECT_EQ(client_table[0].was_connected, 1);
    EXPECT_EQ(client_table[0].blocked, 1);
    EXPECT_EQ(client_table[2].used_seconds, 5u);
    EXPECT_EQ(count_day.date, 20261216);
    EXPECT_EQ(count_day.since, 1000u);
    settle_lists();
    EXPECT_EQ(log(), "");  // the lists hold A already

    // Restarted with the global timer off: A's period ends, counted.
    fresh_table({A, B, C});
    client_table[0].timer_on = 0;
    restore_state(1100);
    EXPECT_EQ(client_table[0].used_seconds, 100u + 150u);
    EXPECT_EQ(client_table[0].online_since, 0u);

    for (const char *how : {"another boot", "a reboot"}) {
        if (std::string(how) == "a reboot")
            std::filesystem::remove(dir_ + "/state");
        else
            spew(boot_, "boot-2\n");
        fresh_table({A, B, C});
        restore_state(5);
        EXPECT_EQ(client_table[0].used_seconds, 900u) << how;
        EXPECT_EQ(client_table[0].online_since, 0u) << how;
        EXPECT_EQ(client_table[0].blocked, 1) << how;
        EXPECT_EQ(client_table[2].used_seconds, 5u) << how;
        EXPECT_EQ(count_day.date, 20261216) << how;
    }
}

// Past its limit a count is kept at the limit and a second (a blocked
// client counts on); with extra time given by its MAC for today, at that
// limit with the extra time: a restart gives none of it back.
TEST_F(State, ACountPastTheLimitIsKeptUpToTheLimitWithTheExtraTime)
{
    const struct {
        bool lever;
        int32_t extra_date;
        const char *kept;
    } rows[] = {{false, 0, " 61 0\n"}, {true, 20261216, " 150 0\n"}, {true, 20261215, " 61 0\n"}};
    for (const auto &r : rows) {
        std::filesystem::remove(store_ + "/usage");
        std::filesystem::remove(dir_ + "/state");
        fresh_table({A});
        restore_state(1000);  // no files
        client_table[0].limit_minutes = 1;
        client_table[0].used_seconds = 150;
        count_day.date = 20261216;
        device_levers[0] = DeviceLever{};
        copy_text(device_levers[0].mac, A, sizeof device_levers[0].mac);
        device_levers[0].extra_minutes = 2;
        device_levers[0].extra_date = r.extra_date;
        device_lever_count = r.lever;
        save_state(2000, SaveWhen::now);
        EXPECT_EQ(usage(), std::string("Date=2026-12-16\n") + A + r.kept) << r.extra_date;
    }
    device_lever_count = 0;
}

// Only a state file of this boot is taken over the usage file. A, blocked
// at its limit on flash, keeps count and block when the state file is
// empty, has no Boot= line (or not first), holds only a date, or is 200 KB
// of junk.
TEST_F(State, OnlyAStateFileOfThisBootIsTakenOverTheUsageFile)
{
    std::filesystem::create_directories(store_);
    spew(store_ + "/usage", std::string("Date=2026-06-10\n") + A + " 3601 1\n");
    std::string junk;
    for (size_t i = 0; junk.size() < 200 * 1024; i++)
        junk += static_cast<char>(i * 131 % 251);
    const std::string a = A;
    struct Case {
        const char *what;
        std::string state;
        uint32_t used;
        int32_t blocked;
    } const cases[] = {
        {"empty", "", 3601, 1},
        {"no Boot= line", "Date=2026-06-10\n" + a + " 10 0\n", 3601, 1},
        {"a date only", "Date=2026-06-10\n", 3601, 1},
        {"junk", junk, 3601, 1},
        {"Boot= after a record", a + " 10 0\nBoot=boot-1 5 0 0\n", 3601, 1},
        {"this boot's", "Date=2026-06-10\nBoot=boot-1 5 0 0\n" + a + " 10 0\n", 10, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        spew(dir_ + "/state", c.state);
        fresh_table({A});
        client_table[0].limit_minutes = 60;
        restore_state(1000);
        settle_lists();
        EXPECT_EQ(client_table[0].used_seconds, c.used);
        EXPECT_EQ(client_table[0].blocked, c.blocked);
        EXPECT_EQ(count_day.date, 20260610);
    }
}

// One client through an online hour, an idle stretch, a block, an unblock
// and a clean stop: which files each pass writes, and what the usage file
// then holds for it (-1: not looked at).
TEST_F(State, UsageSavedAheadOfTheCountStateOnEvents)
{
    fresh_table({A});
    restore_state(1000);
    count_day.date = 20261216;
    const std::string st = dir_ + "/state", us = store_ + "/usage";
    struct Step {
        uint32_t now, used, since;
        int32_t blocked;
        SaveWhen when;
        bool state, usage;  // written
        long saved;
    } steps[] = {
        {1001, 0, 0, 0, SaveWhen::due, true, false, -1},      // the state file's head
        {1002, 0, 0, 0, SaveWhen::due, false, false, -1},     // idle
        {1010, 0, 1010, 0, SaveWhen::due, true, true, 720},   // online: saved ahead
        {1500, 0, 1010, 0, SaveWhen::due, false, false, -1},  // steady
        {1670, 0, 1010, 0, SaveWhen::due, false, false, -1},
        {1671, 0, 1010, 0, SaveWhen::due, true, true, 661 + 720},  // a minute before
        {1700, 690, 0, 0, SaveWhen::due, true, false, -1},    // offline: still covered
        {1710, 690, 1710, 0, SaveWhen::due, true, false, -1}, // online again, covered
        {1720, 700, 0, 1, SaveWhen::due, true, true, 1381},   // a block: at once
        {1730, 700, 0, 0, SaveWhen::due, true, false, -1},    // an unblock waits...
        {2320, 700, 0, 0, SaveWhen::due, true, true, 1381},   // ...ten minutes
        {2321, 700, 0, 0, SaveWhen::stop, true, true, 700},   // a clean stop: exact
        {9000, 700, 0, 0, SaveWhen::due, false, false, -1},   // an idle router
    };
    for (const Step &s : steps) {
        ClientRecord &rec = client_table[0];
        rec.used_seconds = s.used;
        rec.online_since = s.since;
        rec.blocked = s.blocked;
        save_state(s.now, s.when);
        if (s.saved >= 0) {
            EXPECT_EQ(usage(), std::string("Date=2026-12-16\n") + A + " " +
                                   std::to_string(s.saved) + " " + std::to_string(s.blocked) +
                                   "\n")
                << s.now;
        }
        EXPECT_EQ(written(st), s.state) << s.now;
        EXPECT_EQ(written(us), s.usage) << s.now;
    }
}

// A store that cannot be written: the usage file is tried again a minute
// later, not at each pass, and saved once it can be.
TEST_F(State, FailedSaveIsTriedAgainAfterAMinute)
{
    spew(dir_ + "/etc/kidstimer", "a file where the folder belongs");
    fresh_table({A});
    restore_state(1000);
    count_day.date = 20261216;
    client_table[0].online_since = 1000;
    save_state(1001, SaveWhen::due);
    std::filesystem::remove(dir_ + "/etc/kidstimer");
    std::filesystem::create_directories(store_);
    save_state(1060, SaveWhen::due);
    EXPECT_FALSE(std::filesystem::exists(store_ + "/usage"));
    save_state(1061, SaveWhen::due);
    EXPECT_EQ(usage(), std::string("Date=2026-12-16\n") + A + " 781 0\n");
}

// A record of a MAC with no slot at start-up waits for it (written back at
// each save); records of clients that leave the table are dropped at the
// next save; a restarted daemon that finds what it would write saves
// nothing. (Lines that do not parse are reported on the console: the
// end-to-end tests have those.)
TEST_F(State, GoneClientsDroppedAndNothingRewrittenAfterARestart)
{
    std::filesystem::create_directories(store_);
    spew(dir_ + "/state", std::string("Date=2026-06-10\nBoot=boot-1 5 0 0\n") + A + " 300 0\n" +
                              B + " 40 0\n");
    spew(store_ + "/usage", std::string("Date=2026-06-10\n") + A + " 200\n");
    fresh_table({A});
    restore_state(10);
    EXPECT_EQ(client_table[0].used_seconds, 300u);
    save_state(10, SaveWhen::now);
    EXPECT_EQ(state(), std::string("Date=2026-06-10\nBoot=boot-1 5 0 10\n") + A + " 300 0\n" +
                           B + " 40 0\n");
    EXPECT_EQ(usage(), std::string("Date=2026-06-10\n") + A + " 300 0\n" + B + " 40 0\n");

    fresh_table({A, B});
    restore_state(20);
    EXPECT_EQ(client_table[1].used_seconds, 40u);
    std::filesystem::remove(dir_ + "/state");
    std::filesystem::remove(store_ + "/usage");
    save_state(20, SaveWhen::now);
    EXPECT_FALSE(std::filesystem::exists(dir_ + "/state"));
    EXPECT_FALSE(std::filesystem::exists(store_ + "/usage"));

    // B leaves the table (as by del_client); A's count cleared to nothing:
    // a file with no record.
    client_table[1] = ClientRecord{};
    client_table[1].free = 1;
    client_table[0].used_seconds = 0;
    save_state(20, SaveWhen::now);
    EXPECT_EQ(state(), "Date=2026-06-10\nBoot=boot-1 5 0 20\n");
    EXPECT_EQ(usage(), "");
}

// A record whose MAC has no slot at start-up (a new device's conf file went
// with a reboot) waits: saves keep it in both files, and the MAC's new slot
// takes count and block (added at once) the same day; not once the day has
// changed, and then the files drop it.
TEST_F(State, RecordWithoutASlotWaitsForItsMacThatDay)
{
    std::filesystem::create_directories(store_);
    const std::string saved = std::string("Date=2026-06-10\n") + A + " 100 0\n" + B + " 61 1\n";
    for (bool next_day : {false, true}) {
        SCOPED_TRACE(next_day ? "next day" : "same day");
        spew(store_ + "/usage", saved);
        std::filesystem::remove(dir_ + "/state");
        spew(root_ + "/sim/log", "");
        fresh_table({A});
        restore_state(1000);
        settle_lists();
        save_state(1001, SaveWhen::stop);
        EXPECT_EQ(usage(), saved);
        EXPECT_NE(state().find(std::string("\n") + B + " 61 1\n"), std::string::npos) << state();
        if (next_day) {
            ASSERT_TRUE(advance_day(count_day, PassClock{1002, 20260611, 4, 0, 86400}));
        }
        write_default_conf_file(B);
        int slot = load_conf_file(conf(B).c_str());
        ASSERT_EQ(slot, 1);
        EXPECT_EQ(client_table[slot].used_seconds, next_day ? 0u : 61u);
        EXPECT_EQ(client_table[slot].blocked, next_day ? 0 : 1);
        EXPECT_EQ(log(), next_day ? "" : acl_log("ACLAddEntry", B));
        client_table[0].used_seconds = 0;
        save_state(1003, SaveWhen::stop);
        EXPECT_EQ(usage(), next_day ? "" : "Date=2026-06-10\n" + std::string(B) + " 61 1\n");
    }
}

// The state file is made again only when what it holds changes: each
// change of a number, a MAC, a slot or the day's head rewrites it, and a
// pass with no change does not.
TEST_F(State, StateFileFollowsEveryChangeOfWhatItHolds)
{
    fresh_table({A, B});
    restore_state(1000);  // no files: the day began at 1000, last save at 400
    count_day.date = 20261216;
    ClientRecord &a = client_table[0], &b = client_table[1];
    a.used_seconds = 100;
    const std::string st = dir_ + "/state";
    save_state(1001, SaveWhen::state);
    std::string head = "Date=2026-12-16\nBoot=boot-1 1000 0 400\n";
    std::string a_line = std::string(A) + " 100 0\n", b_line;
    EXPECT_EQ(state(), head + a_line);
    struct Case {
        const char *what;
        std::function<void()> change;
        const char *head;    // null: as before
        const char *a_line;  // after A's MAC; null: as before, "": none
        const char *b_line;  // the second slot's whole line; null: as before
    } cases[] = {
        {"nothing", [] {}, nullptr, nullptr, nullptr},
        {"the count", [&] { a.used_seconds = 101; }, nullptr, " 101 0", nullptr},
        {"a period begins", [&] { a.online_since = 1500; }, nullptr, " 101 0 1500", nullptr},
        {"a block", [&] { a.blocked = 1; }, nullptr, " 101 1 1500", nullptr},
        {"a limit below the count", [&] { a.limit_minutes = 1; }, nullptr, " 61 1", nullptr},
        {"the timer off", [&] { a.timer_on = 0; }, nullptr, " 101 1 1500", nullptr},
        {"nothing again", [] {}, nullptr, nullptr, nullptr},
        {"a second count", [&] { b.used_seconds = 5; }, nullptr, nullptr, "B 5 0"},
        {"another MAC, the same numbers", [&] { set_client_mac(b, C); }, nullptr, nullptr, "C 5 0"},
        {"its slot given back", [&] { b = ClientRecord{}; b.free = 1; }, nullptr, nullptr, ""},
        {"the day's start", [&] { count_day.since = 2000; },
         "Date=2026-12-16\nBoot=boot-1 2000 0 400\n", nullptr, nullptr},
        {"at midnight", [&] { count_day.at_midnight = 1; },
         "Date=2026-12-16\nBoot=boot-1 2000 1 400\n", nullptr, nullptr},
        {"the date", [&] { count_day.date = 20261217; },
         "Date=2026-12-17\nBoot=boot-1 2000 1 400\n", nullptr, nullptr},
        {"a MAC that is no MAC", [&] { copy_text(a.mac, "3c:22:fb:10:20:3x", MAC_SIZE); },
         nullptr, "", nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        std::string before = head + a_line + b_line;
        c.change();
        if (c.head)
            head = c.head;
        if (c.a_line)
            a_line = *c.a_line ? std::string(A) + c.a_line + "\n" : "";
        if (c.b_line)
            b_line = *c.b_line ? std::string(*c.b_line == 'B' ? B : C) + (c.b_line + 1) + "\n" : "";
        // Only a rewrite replaces what is put here.
        spew(st, "untouched");
        save_state(1002, SaveWhen::state);
        std::string now = head + a_line + b_line;
        EXPECT_EQ(state(), now == before ? "untouched" : now);
    }
}

// A state file that could not be written is tried again in the next pass,
// though nothing changed in between.
TEST_F(State, StateFileNotWrittenIsTriedAgain)
{
    fresh_table({A});
    restore_state(1000);
    client_table[0].used_seconds = 30;
    {
        FileSizeLimit full(8);
        save_state(1001, SaveWhen::state);
    }
    EXPECT_EQ(state().find(A), std::string::npos);
    save_state(1002, SaveWhen::state);
    EXPECT_EQ(state(), std::string("Boot=boot-1 1000 0 400\n") + A + " 30 0\n");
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
