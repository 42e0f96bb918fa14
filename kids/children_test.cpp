#include "children.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <unistd.h>

#include "kids_fixture.h"
#include "state.h"
#include "uci_utils.h"

namespace {

// A scratch kidsconf of the test's own (UCI_CONFDIR, UCI_SAVEDIR and the
// file the section names are read from).
class Children : public SimRoot {
protected:
    void SetUp() override
    {
        SimRoot::SetUp();
        (void)!system(("mkdir -p '" + dir_ + "/conf' '" + dir_ + "/save'").c_str());
        setenv("UCI_CONFDIR", (dir_ + "/conf").c_str(), 1);
        setenv("UCI_SAVEDIR", (dir_ + "/save").c_str(), 1);
        path_ = dir_ + "/conf/kidsconf";
        kids_conf_path = path_.c_str();
        global_timer_on = global_schedule_on = 1;
        read_kidsconf("");
    }
    void TearDown() override
    {
        read_kidsconf("");
        kids_conf_path = "/etc/config/kidsconf";
        unsetenv("UCI_CONFDIR");
        unsetenv("UCI_SAVEDIR");
        SimRoot::TearDown();
    }
    // Writes kidsconf (a global section, then text) and reads the children:
    // how many messages were told.
    int read_kidsconf(const std::string &text)
    {
        spew(path_, "config global 'global'\n\toption global_TimerEnabled '1'\n" + text);
        return read_children();
    }
    static uint8_t byte_of(const char *mac, int i) { return static_cast<uint8_t>(strtoul(mac + 3 * i, nullptr, 16)); }
    static int owner(const char *mac)
    {
        uint8_t b[6];
        for (int i = 0; i < 6; i++)
            b[i] = byte_of(mac, i);
        return child_of_station(b);
    }
    std::string path_;
};

const std::string kRow = "0,0,0,0,0,0,0,1,1,1,1,1,1,1,1,1,1,1,1,1,1,0,0,0";

TEST(ChildLimit, OnlyHoursAndTwoDigitMinutesUpToADay)
{
    struct {
        const char *text;
        int32_t minutes;
    } cases[] = {
        {"1:30", 90}, {"0:00", 0}, {" 24:00\t", 1440}, {"0:02", 2}, {"12:05", 725},
        {"25:00", -1}, {"24:01", -1}, {"9x", -1}, {"1:3", -1}, {"1:60", -1}, {"1:300", -1},
        {"-1:00", -1}, {"+1:00", -1}, {"", -1}, {"90", -1}, {"1:30x", -1}, {"123:00", -1},
        {"1 :30", -1},
    };
    for (const auto &c : cases)
        EXPECT_EQ(parse_child_limit(c.text), c.minutes) << "'" << c.text << "'";
}

TEST(ChildRow, TwentyFourZerosOrOnesElseNoHour)
{
    int8_t row[HOURS];
    EXPECT_TRUE(parse_child_row(row, kRow.c_str()));
    EXPECT_EQ(row[6], 0);
    EXPECT_EQ(row[7], 1);
    EXPECT_EQ(row[20], 1);
    EXPECT_EQ(row[21], 0);
    const std::string bad[] = {"", kRow + ",1", kRow.substr(0, 45), "1" + kRow.substr(1, 45) + "2",
                               std::string(47, '1'), "1;" + kRow.substr(2)};
    for (const auto &text : bad) {
        memset(row, 1, sizeof row);
        EXPECT_FALSE(parse_child_row(row, text.c_str())) << text;
        for (int h = 0; h < HOURS; h++)
            ASSERT_EQ(row[h], 0) << text << " hour " << h;
    }
}

TEST(ChildName, LettersDigitsUnderscoreUpTo32NotDigitsAlone)
{
    EXPECT_TRUE(child_name_ok("lena"));
    EXPECT_TRUE(child_name_ok("Max_2"));
    EXPECT_TRUE(child_name_ok("2_"));
    EXPECT_TRUE(child_name_ok(std::string(32, 'a').c_str()));
    for (const char *bad : {"", "a b", "a.b", "a-b", "é", "x'y", "0", "12"})
        EXPECT_FALSE(child_name_ok(bad)) << bad;
    EXPECT_FALSE(child_name_ok(std::string(33, 'a').c_str()));
}

TEST_F(Children, ReadInFileOrderWithEveryOption)
{
    EXPECT_EQ(read_kidsconf("config client\n\toption MAC '11:11:11:11:11:11'\n"
                            "config child 'lena'\n"
                            "\toption Name 'Lena'\n"
                            "\toption TimerEnabled '1'\n"
                            "\toption TimerLimit '1:30'\n"
                            "\toption TimerLimit6 '3:00'\n"
                            "\toption ScheduleEnabled '1'\n"
                            "\toption Schedule2 '" + kRow + "'\n"
                            "\tlist MAC 'A4:83:E7:5B:0C:02'\n"
                            "\tlist MAC '3c:22:fb:10:20:31'\n"
                            "config child \"max\"\n"
                            "\toption Enabled '0'\n"
                            "\tlist MAC '00:00:00:00:00:07'\n"),
              0);
    ASSERT_EQ(child_count, 2);
    const Child &lena = children[0];
    EXPECT_STREQ(lena.section, "lena");
    EXPECT_STREQ(lena.rule.name, "Lena");
    EXPECT_EQ(lena.rule.valid, 1);
    EXPECT_EQ(lena.rule.timer_on, 1);
    EXPECT_EQ(lena.rule.schedule_on, 1);
    EXPECT_EQ(child_limit(lena, 5), 90);
    EXPECT_EQ(child_limit(lena, 6), 180);
    EXPECT_EQ(lena.rule.schedule[2][7], 1);
    EXPECT_EQ(lena.rule.schedule[3][7], 0);  // no row: no hour
    EXPECT_EQ(lena.device_count, 2);
    EXPECT_EQ(owner("a4:83:e7:5b:0c:02"), 0);
    EXPECT_EQ(owner("3c:22:fb:10:20:31"), 0);
    EXPECT_EQ(owner("00:00:00:00:00:07"), 1);
    EXPECT_EQ(owner("11:11:11:11:11:11"), -1);
    EXPECT_EQ(find_child("max"), 1);
    EXPECT_EQ(find_child("Max"), -1);
    EXPECT_EQ(children[1].rule.valid, 0);
    EXPECT_EQ(children[1].rule.timer_on, 0);  // missing: off
    EXPECT_EQ(child_limit(children[1], 0), 0);

    ClientRecord rec{};
    set_client_mac(rec, "a4:83:e7:5b:0c:02");
    EXPECT_EQ(child_of(rec), 0);
    set_client_mac(rec, "a4:83:e7:5b:0c:03");
    EXPECT_EQ(child_of(rec), -1);
}

TEST_F(Children, GlobalSwitchesMaskTheChildsOwn)
{
    global_timer_on = global_schedule_on = 0;
    read_kidsconf("config child 'lena'\n\toption TimerEnabled '1'\n\toption ScheduleEnabled '1'\n");
    EXPECT_EQ(children[0].rule.timer_on, 0);
    EXPECT_EQ(children[0].rule.schedule_on, 0);
}

TEST_F(Children, BadValuesReadAtTheirStrictestToldOnceUntilGood)
{
    const std::string bad = "config child 'lena'\n"
                            "\toption Enabled 'yes'\n"
                            "\toption TimerEnabled 'no'\n"
                            "\toption ScheduleEnabled '2'\n"
                            "\toption TimerLimit '25:00'\n"
                            "\toption TimerLimit3 '9x'\n"
                            "\toption Schedule4 '1,1,1'\n"
                            "\tlist MAC 'a4:83:e7:5b:0c'\n"
                            "\tlist MAC 'a4:83:e7:5b:0c:02'\n";
    EXPECT_EQ(read_kidsconf(bad), 7);
    const Child &c = children[0];
    EXPECT_EQ(c.rule.valid, 0);
    EXPECT_EQ(c.rule.timer_on, 1);
    EXPECT_EQ(c.rule.schedule_on, 1);
    EXPECT_EQ(child_limit(c, 0), 0);
    EXPECT_EQ(child_limit(c, 3), 0);
    for (int h = 0; h < HOURS; h++)
        ASSERT_EQ(c.rule.schedule[4][h], 0);
    EXPECT_EQ(c.device_count, 1);
    // Read again (SIGUSR1): nothing told again.
    EXPECT_EQ(read_children(), 0);
    // Made good, then bad again: told again.
    EXPECT_EQ(read_kidsconf("config child 'lena'\n\toption TimerLimit '1:00'\n"), 0);
    EXPECT_EQ(read_kidsconf("config child 'lena'\n\toption TimerLimit '1:00:00'\n"), 1);
}

TEST_F(Children, AMacBelongsToTheFirstChildThatListsIt)
{
    std::string text = "config child 'a'\n\tlist MAC '00:00:00:00:00:01'\n"
                       "config child 'b'\n\tlist MAC '00:00:00:00:00:02'\n"
                       "\tlist MAC '00:00:00:00:00:01'\n\tlist MAC '00:00:00:00:00:02'\n";
    EXPECT_EQ(read_kidsconf(text), 1);  // b's second listing of its own is passed over silently
    EXPECT_EQ(owner("00:00:00:00:00:01"), 0);
    EXPECT_EQ(owner("00:00:00:00:00:02"), 1);
    EXPECT_EQ(children[1].device_count, 1);
    EXPECT_EQ(read_children(), 0);
}

TEST_F(Children, SixteenDevicesAndThirtyTwoChildren)
{
    std::string text;
    for (int n = 0; n < MAX_CHILDREN + 1; n++) {
        text += "config child 'c" + std::to_string(n) + "'\n";
        for (int d = 0; d < CHILD_DEVICES + (n == 0); d++) {
            char mac[24];
            snprintf(mac, sizeof mac, "02:00:00:00:%02x:%02x", n, d);
            text += std::string("\tlist MAC '") + mac + "'\n";
        }
    }
    EXPECT_EQ(read_kidsconf(text), 1);  // the 17th device of c0
    EXPECT_EQ(child_count, MAX_CHILDREN);
    EXPECT_EQ(children[0].device_count, CHILD_DEVICES);
    EXPECT_EQ(owner("02:00:00:00:1f:0f"), 31);
    EXPECT_EQ(owner("02:00:00:00:00:10"), -1);
}

TEST_F(Children, SectionsWithoutAUsableNamePassedOver)
{
    read_kidsconf("config child\n\toption Name 'anon'\n"
                  "config child 'a-b'\n"
                  "config child '" + std::string(33, 'x') + "'\n"
                  "config 'child' 'ok_1'\n"
                  "config children 'no'\n"
                  "# config child 'commented'\n");
    ASSERT_EQ(child_count, 1);
    EXPECT_STREQ(children[0].section, "ok_1");
}

TEST_F(Children, ARereadKeepsTheCountExtraAndPauseOfEachName)
{
    read_kidsconf("config child 'a'\nconfig child 'b'\n");
    children[1].rule.used_seconds = 600;
    children[1].rule.online_since = 77;
    children[1].extra_minutes = 15;
    children[1].pause = 1;
    children[0].rule.used_seconds = 5;
    // b moves first, a goes, c is new.
    read_kidsconf("config child 'b'\n\toption TimerLimit '2:00'\nconfig child 'c'\n");
    ASSERT_EQ(child_count, 2);
    EXPECT_STREQ(children[0].section, "b");
    EXPECT_EQ(children[0].rule.used_seconds, 600u);
    EXPECT_EQ(children[0].rule.online_since, 77u);
    EXPECT_EQ(children[0].extra_minutes, 15);
    EXPECT_EQ(children[0].pause, 1u);
    EXPECT_EQ(children[0].rule.limit_minutes, 120);
    EXPECT_EQ(children[1].rule.used_seconds, 0u);
    read_kidsconf("");
    EXPECT_EQ(child_count, 0);
    EXPECT_EQ(children[0].section[0], '\0');
}

TEST_F(Children, StagedChangesSeen)
{
    read_kidsconf("config child 'a'\n\toption TimerLimit '1:00'\n");
    char key[] = "kidsconf.a.TimerLimit";
    ASSERT_EQ(uci_set_option(key, "0:30"), 0);
    read_children();
    EXPECT_EQ(children[0].rule.limit_minutes, 30);
}

// Two devices of one child online together from the same pass use the
// child's two minutes in two minutes, not one, and go on all six lists in
// the pass that uses them up; a device of no child is left to its own record.
TEST_F(Children, TwoMembersOnlineTogetherCountOnceAndAreBlockedTogether)
{
    global_schedule_on = 0;
    read_kidsconf("config child 'lena'\n\toption TimerEnabled '1'\n\toption TimerLimit '0:02'\n"
                  "\tlist MAC '00:00:00:00:00:01'\n\tlist MAC '00:00:00:00:00:02'\n");
    const char *macs[] = {"00:00:00:00:00:01", "00:00:00:00:00:02", "00:00:00:00:00:03"};
    for (int i = 0; i < 3; i++) {
        client_table[i].free = 0;
        client_table[i].id = -1;
        client_table[i].valid = 1;
        set_client_mac(client_table[i], macs[i]);
    }
    int connected[MAX_CLIENTS] = {1, 1, 1};
    PassClock clock{.now_mono = 1000, .date = 20260610, .weekday = 3, .hour = 12, .day_left = 40000};
    struct {
        uint32_t at, used;
        int32_t reason;
    } passes[] = {{1000, 0, CHILD_ALLOWED}, {1060, 60, CHILD_ALLOWED}, {1119, 119, CHILD_ALLOWED},
                  {1120, 120, CHILD_LIMIT}, {1121, 121, CHILD_LIMIT}};
    for (const auto &p : passes) {
        clock.now_mono = p.at;
        update_clients(connected, clock, nullptr, nullptr);
        EXPECT_EQ(children[0].used, p.used) << p.at;
        EXPECT_EQ(children[0].reason, p.reason) << p.at;
        EXPECT_EQ(client_table[0].blocked, p.reason != CHILD_ALLOWED) << p.at;
        EXPECT_EQ(client_table[1].blocked, p.reason != CHILD_ALLOWED) << p.at;
    }
    EXPECT_EQ(slot_child[2], -1);
    EXPECT_EQ(client_table[2].blocked, 0);
    EXPECT_EQ(log(), acl_log("ACLAddEntry", macs[0]) + acl_log("ACLAddEntry", macs[1]));
}

// Devices lena lists with no record are taken in when the children are
// read, with no conf file; a reread of the conf files keeps them as they
// are. Lena not enabled blocks all three. A reread of the children that
// lists none of them lets the laptop go (off the lists, its slot free); the
// tablet, given a conf file meanwhile, and the phone, a client of its own,
// stay and follow their own records again.
TEST_F(Children, MembersWithNoRecordTakenInAndLetGoWhenNoChildListsThem)
{
    const char *phone = "00:00:00:00:00:01", *laptop = "00:00:00:00:00:02",
               *tablet = "00:00:00:00:00:03";
    ClientRecord &own = client_table[0];
    own.free = 0;
    own.id = 4;
    own.valid = 1;
    set_client_mac(own, phone);
    read_kidsconf(std::string("config child 'lena'\n\toption Enabled '0'\n\tlist MAC '") + phone +
                  "'\n\tlist MAC '" + laptop + "'\n\tlist MAC '" + tablet + "'\n");
    EXPECT_EQ(take_in_members(), 0);
    EXPECT_EQ(find_client(phone), 0);
    EXPECT_EQ(find_client(laptop), 1);
    EXPECT_EQ(find_client(tablet), 2);
    EXPECT_EQ(own.for_child, 0);
    EXPECT_EQ(client_table[1].for_child, 1);
    EXPECT_NE(access(conf(laptop).c_str(), F_OK), 0);
    scan_conf_files();
    EXPECT_EQ(client_table[1].valid, 1) << "no file, yet not removed";
    int connected[MAX_CLIENTS] = {};
    PassClock clock{.now_mono = 1000, .date = 20260610, .weekday = 3, .hour = 12, .day_left = 40000};
    update_clients(connected, clock, nullptr, nullptr);
    for (int i = 0; i < 3; i++)
        EXPECT_EQ(client_table[i].blocked, 1) << i;
    EXPECT_EQ(acl("rai2"), std::string(phone) + "\n" + laptop + "\n" + tablet + "\n");

    char text[CONF_TEXT_SIZE];
    spew(conf(tablet), std::string(text, default_conf_text(text, sizeof text, tablet, NEW_ALLOW, 0)));
    spew(conf(phone), std::string(text, default_conf_text(text, sizeof text, phone, NEW_ALLOW, 0)));
    scan_conf_files();
    EXPECT_EQ(client_table[2].for_child, 0);
    read_kidsconf("config child 'lena'\n\toption Enabled '0'\n");
    EXPECT_EQ(take_in_members(), 0);
    EXPECT_EQ(find_client(laptop), -1);
    EXPECT_EQ(client_table[1].free, 1);
    EXPECT_EQ(find_client(tablet), 2);
    EXPECT_EQ(find_client(phone), 0);
    EXPECT_EQ(acl("rai2"), std::string(phone) + "\n" + tablet + "\n");
    update_clients(connected, clock, nullptr, nullptr);
    EXPECT_EQ(client_table[0].blocked, 0);
    EXPECT_EQ(client_table[2].blocked, 0);
    EXPECT_EQ(acl("rai2"), "");
}

// Under hold a station the full table had no slot for is on the lists;
// once lena lists it, the read gives it a record that takes that block
// (not a second one), and lena, allowed, takes it off the lists.
TEST_F(Children, AStationHeldWithoutASlotIsTakenInWithItsBlock)
{
    const char *mac = "0a:00:00:00:00:0a";
    global_new_devices = NEW_HOLD;
    hold_station(mac, 1000);
    EXPECT_EQ(acl("ra0"), std::string(mac) + "\n");
    read_kidsconf(std::string("config child 'lena'\n\tlist MAC '") + mac + "'\n");
    take_in_members();
    EXPECT_EQ(client_table[0].blocked, 1);
    EXPECT_FALSE(any_held());
    int connected[MAX_CLIENTS] = {};
    PassClock clock{.now_mono = 1000, .date = 20260610, .weekday = 3, .hour = 12, .day_left = 40000};
    update_clients(connected, clock, nullptr, nullptr);
    EXPECT_EQ(client_table[0].blocked, 0);
    EXPECT_EQ(log(), acl_log("ACLAddEntry", mac) + acl_log("ACLDelEntry", mac));
    global_new_devices = NEW_ALLOW;
}

// With the table's 100 slots in use no record is dropped for lena's
// devices: each one left without a slot is told once, again only after a
// read found a slot for every one of them.
TEST_F(Children, AFullTableDropsNoRecordAndTellsEachDeviceLeftOutOnce)
{
    for (int i = 0; i < MAX_CLIENTS; i++) {
        char mac[24];
        snprintf(mac, sizeof mac, "02:00:00:00:00:%02x", i);
        client_table[i].free = 0;
        client_table[i].id = -1;
        client_table[i].valid = 1;
        set_client_mac(client_table[i], mac);
    }
    const std::string a = "\tlist MAC '0a:00:00:00:00:0a'\n", b = "\tlist MAC '0a:00:00:00:00:0b'\n",
                      c = "\tlist MAC '0a:00:00:00:00:0c'\n";
    struct {
        const char *what;
        std::string macs;
        int freed;  // a slot given back before the read; -1: none
        int told, taken;
    } reads[] = {
        {"full: both told", a + b, -1, 2, 0},
        {"still full: told no more", a + b, -1, 0, 0},
        {"one slot: a in, b not told again", a + b, 5, 0, 1},
        {"another: b in too", a + b, 6, 0, 2},
        {"full again: c told", a + b + c, -1, 1, 2},
    };
    for (const auto &r : reads) {
        if (r.freed >= 0)
            release_slot(client_table[r.freed]);
        read_kidsconf("config child 'lena'\n" + r.macs);
        EXPECT_EQ(take_in_members(), r.told) << r.what;
        int taken = 0;
        for (const ClientRecord &rec : client_table)
            taken += rec.for_child;
        EXPECT_EQ(taken, r.taken) << r.what;
    }
    for (int i = 0; i < MAX_CLIENTS; i++) {
        char mac[24];
        snprintf(mac, sizeof mac, "02:00:00:00:00:%02x", i);
        EXPECT_EQ(find_client(mac), i == 5 || i == 6 ? -1 : i) << mac;
    }
}

// A timed pause ends once a set clock reaches its end, never on a clock
// not set (a power-up at 1970): a power cut does not lift it.
TEST(ChildPause, HoldsUntilASetClockPassesItsEnd)
{
    const time_t set = KIDS_CLOCK_FLOOR + 1000;
    struct {
        uint32_t pause;
        time_t now;
        bool holds;
        uint32_t after;
    } rows[] = {
        {0, set, false, 0},
        {1, set, true, 1},
        {set + 60, set, true, set + 60},
        {set, set, false, 0},
        {set - 60, set, false, 0},
        {set - 60, 100, true, set - 60},  // the clock not set
    };
    for (const auto &r : rows) {
        uint32_t pause = r.pause;
        EXPECT_EQ(pause_holds(pause, r.now), r.holds) << r.pause << " " << r.now;
        EXPECT_EQ(pause, r.after) << r.pause << " " << r.now;
    }
}

// What the status line of a slot was made from.
struct Shown {
    int32_t limit = -1;
    uint32_t remaining = 0;
};
void note_shown(ClientRecord &rec, int, uint32_t remaining, void *ctx)
{
    *static_cast<Shown *>(ctx) = Shown{rec.limit_minutes, remaining};
}

// A device in no child under its own levers, one pass each: a pause blocks
// it (on a clock not set too) and one that is over lets it go; extra time of
// today adds to its limit (blocked, then free again; then used up), not
// extra time of another day nor to a limit of 0:00 (no limit); a member's
// own lever counts for nothing. Its line shows the limit with the extra
// time; its own record keeps its limit.
TEST_F(Children, ADeviceInNoChildTakesItsOwnLevers)
{
    const char *mac = "00:00:00:00:00:03";
    const uint32_t now = static_cast<uint32_t>(time(nullptr));
    const int32_t today = 20260610;
    struct {
        const char *what;
        bool member;
        uint32_t pause;
        int32_t extra, extra_date, limit;
        uint32_t used;
        int32_t date;  // the pass's clock; 0: not set
        int blocked, blocked_after;
        int32_t shown_limit;
        uint32_t remaining;
    } rows[] = {
        {"paused", false, 1, 0, 0, 60, 0, today, 0, 1, 60, 3600},
        {"paused, clock not set", false, 1, 0, 0, 60, 0, 0, 0, 1, 60, 3600},
        {"nothing in force, clock not set", false, 0, 0, 0, 60, 0, 0, 0, 0, 60, 3600},
        {"timed pause ending now", false, now, 0, 0, 60, 0, today, 1, 0, 60, 3600},
        {"timed pause on", false, now + 600, 0, 0, 60, 0, today, 0, 1, 60, 3600},
        {"extra after the limit", false, 0, 30, today, 60, 3600, today, 1, 0, 90, 1800},
        {"extra used up", false, 0, 30, today, 60, 5460, today, 0, 1, 90, 0},
        {"extra of another day", false, 0, 30, today - 1, 60, 3600, today, 1, 1, 60, 0},
        {"extra, no limit", false, 0, 30, today, 0, 0, today, 0, 0, 0, 0},
        {"a member's own pause", true, 1, 0, 0, 60, 0, today, 0, 0, 60, 3600},
    };
    for (const auto &r : rows) {
        read_kidsconf(r.member ? std::string("config child 'lena'\n\toption TimerEnabled '1'\n"
                                             "\toption TimerLimit '1:00'\n\tlist MAC '") +
                                     mac + "'\n"
                               : "");
        clear_client_table();
        ClientRecord &rec = client_table[0];
        rec.free = 0;
        rec.id = -1;
        rec.valid = rec.timer_on = 1;
        rec.limit_minutes = r.limit;
        rec.used_seconds = r.used;
        rec.blocked = r.blocked;
        set_client_mac(rec, mac);
        device_levers[0] = DeviceLever{"00:00:00:00:00:03", r.pause, r.extra, r.extra_date};
        device_lever_count = 1;
        count_day = DayClock{};
        int connected[MAX_CLIENTS] = {1};
        PassClock clock{
            .now_mono = 1000, .date = r.date, .weekday = 3, .hour = 12, .day_left = 40000};
        Shown shown;
        update_clients(connected, clock, note_shown, &shown);
        EXPECT_EQ(rec.blocked, r.blocked_after) << r.what;
        EXPECT_EQ(shown.limit, r.shown_limit) << r.what;
        EXPECT_EQ(shown.remaining, r.remaining) << r.what;
        EXPECT_EQ(rec.limit_minutes, r.limit) << r.what;
    }
    device_lever_count = 0;
    count_day = DayClock{};
}

// The levers by MAC in the levers file: one line a device, its MAC in
// lower case, after the children's; a command drops the devices whose
// levers are over and those that joined a child; a member's MAC, a MAC not
// well-formed and a 33rd device are refused with the file untouched.
class ChildLeversByMac : public Children {
protected:
    void SetUp() override
    {
        Children::SetUp();
        store_ = dir_ + "/store";
        kids_store_dir = store_.c_str();
        read_kidsconf("config child 'lena'\n\tlist MAC '00:00:00:00:00:01'\n");
    }
    void TearDown() override
    {
        kids_store_dir = "/etc/kidstimer";
        device_lever_count = 0;
        Children::TearDown();
    }
    static int run(std::initializer_list<const char *> words)
    {
        std::vector<char *> argv;
        for (const char *w : words)
            if (w)
                argv.push_back(const_cast<char *>(w));
        return lever_command(argv[0], static_cast<int>(argv.size()) - 1, argv.data() + 1);
    }
    std::string levers() const { return slurp(store_ + "/child_levers"); }
    void levers(const std::string &text) const
    {
        (void)!system(("mkdir -p '" + store_ + "'").c_str());
        spew(store_ + "/child_levers", text);
    }
    std::string store_;
};

TEST_F(ChildLeversByMac, OneLineADeviceOverOnesDropped)
{
    time_t now = time(nullptr);
    const std::string today = std::to_string(local_date(now, now_local()));
    levers("lena 1 0 0\n"
           "00:00:00:00:00:07 0 15 20200101\n"  // extra time of a day gone
           "00:00:00:00:00:08 " + std::to_string(now - 60) + " 0 0\n"  // a pause over
           "00:00:00:00:00:09 1 0 0\n"
           "00:00:00:00:00:01 1 0 0\n");  // joined lena
    EXPECT_EQ(run({"extra", "AA:BB:CC:DD:EE:0F", "15"}), 0);
    const std::string kept = "lena 1 0 0\n00:00:00:00:00:09 1 0 0\n";
    EXPECT_EQ(levers(), kept + "aa:bb:cc:dd:ee:0f 0 15 " + today + "\n");
    EXPECT_EQ(run({"extra", "aa:bb:cc:dd:ee:0f", "1430"}), 0);
    EXPECT_EQ(levers(), kept + "aa:bb:cc:dd:ee:0f 0 1440 " + today + "\n");
    EXPECT_EQ(run({"pause", "aa:bb:cc:dd:ee:0f"}), 0);
    EXPECT_EQ(levers(), kept + "aa:bb:cc:dd:ee:0f 1 1440 " + today + "\n");
    EXPECT_EQ(run({"resume", "aa:bb:cc:dd:ee:0f"}), 0);
    EXPECT_EQ(run({"resume", "00:00:00:00:00:09"}), 0);
    EXPECT_EQ(levers(), "lena 1 0 0\naa:bb:cc:dd:ee:0f 0 1440 " + today + "\n");
    // Nothing to end: nothing written.
    levers("lena 1 0 0\n00:00:00:00:00:07 0 15 20200101\n");
    EXPECT_EQ(run({"resume", "00:00:00:00:00:0a"}), 0);
    EXPECT_EQ(levers(), "lena 1 0 0\n00:00:00:00:00:07 0 15 20200101\n");
}

TEST_F(ChildLeversByMac, RefusedWithTheFileUntouched)
{
    std::string full;
    for (int i = 0; i < MAX_DEVICE_LEVERS; i++) {
        char line[40];
        snprintf(line, sizeof line, "00:00:00:00:01:%02x 1 0 0\n", i);
        full += line;
    }
    levers(full);
    const char *refused[][3] = {
        {"pause", "00:00:00:00:00:01"},   // lena's
        {"pause", "00:00:00:00:00"},
        {"pause", "00:00:00:00:00:0g"},
        {"pause", "00:00:00:00:00:01:"},
        {"extra", "00:00:00:00:02:00", "5"},  // a 33rd
    };
    for (const auto &words : refused) {
        EXPECT_EQ(run({words[0], words[1], words[2]}), 1) << words[1];
        EXPECT_EQ(levers(), full) << words[1];
    }
    // A device of the file takes more.
    EXPECT_EQ(run({"extra", "00:00:00:00:01:1f", "5"}), 0);
}

}  // namespace

namespace {

// The children's counts read at start-up: counts saved before the clock
// was set belong to the day as it is (and so to the date a set clock reads
// first, as the clients' do); dated counts wait for their date, and are
// forgotten once the day has another. A count is never lowered.
TEST_F(Children, SavedCountsTakenByTheirDayOrTheUndatedDay)
{
    struct {
        const char *file;
        int32_t day;       // count_day's date in the passes
        uint32_t own;      // the child's count before
        uint32_t expect;   // after the pass
    } rows[] = {
        {"lena 600\n", 0, 0, 600},                         // saved on an unset clock
        {"lena 600\n", 20260610, 0, 600},                  // ... a set clock reads a date now
        {"Date=2026-06-10\nlena 600\n", 20260610, 0, 600},
        {"Date=2026-06-10\nlena 600\n", 20260611, 0, 0},   // another day's
        {"Date=2026-06-10\nlena 600\n", 20260610, 900, 900},
    };
    std::string store = dir_ + "/store";
    kids_store_dir = store.c_str();
    (void)!system(("mkdir -p '" + store + "'").c_str());
    for (const auto &row : rows) {
        read_kidsconf("config child 'lena'\n\toption TimerEnabled '1'\n\toption TimerLimit '1:00'\n");
        spew(store + "/child_usage", row.file);
        count_day = DayClock{row.day, 1000, 0, 0};
        restore_children();
        children[0].rule.used_seconds = row.own;
        int connected[MAX_CLIENTS] = {};
        PassClock clock{.now_mono = 1000, .date = row.day, .weekday = 3, .hour = 12, .day_left = 40000};
        update_clients(connected, clock, nullptr, nullptr);
        EXPECT_EQ(children[0].rule.used_seconds, row.expect) << row.file << row.day;
        // Taken once: a later pass keeps what the day counted since.
        children[0].rule.used_seconds = 5;
        update_clients(connected, clock, nullptr, nullptr);
        EXPECT_EQ(children[0].rule.used_seconds, 5u) << row.file << row.day;
    }
    kids_store_dir = "/etc/kidstimer";
}

}  // namespace
