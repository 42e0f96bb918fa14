#include <cstring>
#include <unistd.h>

#include "children.h"
#include "kids_fixture.h"

namespace {

constexpr char kMac[] = "da:bb:cc:dd:ee:01";  // a private (locally administered) MAC
const std::string kRows =
    "Schedule0=0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0\n"
    "Schedule1=0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0\n"
    "Schedule2=0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0\n"
    "Schedule3=0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0\n"
    "Schedule4=0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0\n"
    "Schedule5=0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0\n"
    "Schedule6=0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0\n";

std::string default_text(const std::string &timer, const std::string &set_time,
                         const std::string &valid)
{
    return std::string("MAC=") + kMac + "\nID=-1\nMachineName=\nTimerOn=" + timer +
           "\nScheduleOn=0\nSetTime=" + set_time + "\n" + kRows + "Valid=" + valid + "\n";
}

int lines_of(const std::string &text)
{
    int n = 0;
    for (char c : text)
        n += c == '\n';
    return n;
}

class NewDevices : public SimRoot {
protected:
    void SetUp() override
    {
        SimRoot::SetUp();
        global_new_devices = NEW_ALLOW;
        global_new_device_limit = 0;
    }
    void TearDown() override
    {
        // No held station outlives a test.
        global_new_devices = NEW_ALLOW;
        int none[MAX_CLIENTS] = {};
        tend_new_devices(none, 1);
        SimRoot::TearDown();
    }
    void settings(const std::string &text) const { spew(dir_ + "/global_settings", text); }
};

// What the parent may type, and what each reads as: the three words in any
// letter case; no word is allow; any other word is hold, and is bad.
TEST(NewDevicesRule, WordsInAnyCaseAndAnyOtherWordIsHold)
{
    const std::tuple<const char *, int32_t, bool> cases[] = {
        // well-formed
        {"allow", NEW_ALLOW, false}, {"limit", NEW_LIMIT, false}, {"hold", NEW_HOLD, false},
        {"Limit", NEW_LIMIT, false}, {"HOLD", NEW_HOLD, false}, {" hold", NEW_HOLD, false},
        {"\tALLOW \t", NEW_ALLOW, false}, {"hold 0:05", NEW_HOLD, false},
        {"limit 0:05", NEW_LIMIT, false},
        // no word: the option missing
        {"", NEW_ALLOW, false}, {"  ", NEW_ALLOW, false},
        // anything else: the strictest
        {"block", NEW_HOLD, true}, {"holdx", NEW_HOLD, true}, {"limited", NEW_HOLD, true},
        {"alow", NEW_HOLD, true}, {"1", NEW_HOLD, true}, {"lim it", NEW_HOLD, true}};
    for (const auto &[text, rule, bad] : cases) {
        bool told = false;
        EXPECT_EQ(parse_new_devices(text, &told), rule) << '"' << text << '"';
        EXPECT_EQ(told, bad) << '"' << text << '"';
    }
}

// The limit: "H:MM" from 0:01 to 24:00 as it always was; every other form
// bad, read as the strictest of what it may mean.
TEST(NewDevicesRule, LimitReadAsTheStrictestMeaningOfABadForm)
{
    const std::tuple<const char *, int32_t, bool> cases[] = {
        // well-formed: as before
        {"0:30", 30, false}, {"1:30", 90, false}, {"00:05", 5, false}, {"1:5", 65, false},
        {" 2:00 ", 120, false}, {"0:01", 1, false}, {"23:59", 1439, false}, {"24:00", 1440, false},
        // a bare number: minutes, not hours
        {"30", 30, true}, {"2", 2, true}, {"90", 90, true},
        // minutes over 59 carried into the hours
        {"0:99", 99, true}, {"1:60", 120, true},
        // no allowance of a day: the least that still blocks
        {"", 1, true}, {"text", 1, true}, {"0.5", 1, true}, {"0:00", 1, true}, {"0", 1, true},
        {"-1", 1, true}, {"-0:30", 1, true}, {"+0:30", 1, true}, {":30", 1, true}, {"1:", 1, true},
        {"0:30x", 1, true}, {"1:30:00", 1, true}, {"24:01", 1, true}, {"30:00", 1, true},
        {"99:99", 1, true}, {"4294967295:00", 1, true}, {"1441", 1, true},
        {"99999999999999999999", 1, true}};
    for (const auto &[text, minutes, bad] : cases) {
        bool told = false;
        EXPECT_EQ(parse_new_device_limit(text, &told), minutes) << '"' << text << '"';
        EXPECT_EQ(told, bad) << '"' << text << '"';
    }
}

TEST(NewDevicesRule, SettingsLine)
{
    char line[64];
    const std::tuple<int32_t, int32_t, const char *> cases[] = {
        {NEW_ALLOW, 90, ""},  // allow: the file as it has always been
        {NEW_HOLD, 90, "NewDevices=hold\n"},
        {NEW_LIMIT, 5, "NewDevices=limit 0:05\n"},
        {NEW_LIMIT, 90, "NewDevices=limit 1:30\n"},
        {NEW_LIMIT, 0, "NewDevices=limit 0:00\n"}};
    for (const auto &[rule, limit, text] : cases) {
        format_new_devices_line(line, sizeof line, rule, limit);
        EXPECT_STREQ(line, text);
    }
}

TEST_F(NewDevices, GlobalSettingsFileCarriesTheRuleAndAMissingLineIsAllow)
{
    const std::tuple<const char *, int32_t, int32_t> cases[] = {
        {"TimerOn=1\nScheduleOn=0\nNewDevices=limit 0:05\n", NEW_LIMIT, 5},
        {"NewDevices=LIMIT\t1:30\n", NEW_LIMIT, 90},
        {"TimerOn=1\nScheduleOn=0\nNewDevices=limit 2\n", NEW_LIMIT, 2},
        {"NewDevices=limit\n", NEW_LIMIT, 1},
        {"NewDevices=limit 99:99\n", NEW_LIMIT, 1},
        {"TimerOn=1\nNewDevices=hold  \n", NEW_HOLD, 0},
        {"NewDevices= Hold\n", NEW_HOLD, 0},
        {"NewDevices=hold 0:30\n", NEW_HOLD, 0},
        {"TimerOn=1\nScheduleOn=0\n", NEW_ALLOW, 0},  // the line left out: allow
        {"NewDevices=\n", NEW_ALLOW, 0},
        {"NewDevices=block\n", NEW_HOLD, 0},
        {"NewDevices=limited 0:05\n", NEW_HOLD, 0}};
    for (const auto &[text, rule, limit] : cases) {
        global_new_devices = NEW_HOLD;
        global_new_device_limit = 7;
        settings(text);
        read_global_settings();
        EXPECT_EQ(global_new_devices, rule) << text;
        EXPECT_EQ(global_new_device_limit, limit) << text;
    }
    // No file at all changes nothing, as for the two switches.
    unlink((dir_ + "/global_settings").c_str());
    global_new_devices = NEW_LIMIT;
    read_global_settings();
    EXPECT_EQ(global_new_devices, NEW_LIMIT);
}

TEST_F(NewDevices, DefaultConfFileUnderEachRule)
{
    global_timer_on = 1;
    const std::tuple<int32_t, int32_t, std::string, int32_t, int32_t, int32_t> cases[] = {
        // rule, limit, file, then the loaded client's timer_on, limit, valid
        {NEW_ALLOW, 5, default_text("0", "00:00", "1"), 0, 0, 1},
        {NEW_LIMIT, 5, default_text("1", "0:05", "1"), 1, 5, 1},
        {NEW_LIMIT, 150, default_text("1", "2:30", "1"), 1, 150, 1},
        {NEW_HOLD, 5, default_text("0", "00:00", "0"), 0, 0, 0}};
    for (const auto &[rule, limit, text, timer, minutes, valid] : cases) {
        clear_client_table();
        global_new_devices = rule;
        global_new_device_limit = limit;
        write_default_conf_file(kMac);
        EXPECT_EQ(slurp(conf(kMac)), text);
        int slot = load_conf_file(conf(kMac).c_str());
        ASSERT_EQ(slot, 0);
        EXPECT_EQ(client_table[0].timer_on, timer);
        EXPECT_EQ(client_table[0].limit_minutes, minutes);
        EXPECT_EQ(client_table[0].valid, valid);
        EXPECT_EQ(client_table[0].id, -1);
        EXPECT_EQ(conf_file_untouched(kMac), rule != NEW_ALLOW) << text;
    }
}

TEST(NewDevicesGiveBack, DueAfterADayUnseenUnderLimitAndHoldOnly)
{
    ClientRecord base{};
    base.id = -1;
    base.last_seen = 1000;
    const uint32_t day = NEW_DEVICE_KEEP;
    struct Case {
        const char *what;
        int32_t rule;
        int32_t id, free, connected;
        uint32_t last_seen, now;
        bool due;
    } cases[] = {
        {"a day unseen, hold", NEW_HOLD, -1, 0, 0, 1000, 1000 + day, true},
        {"a day unseen, limit", NEW_LIMIT, -1, 0, 0, 1000, 1000 + day, true},
        {"allow never gives back", NEW_ALLOW, -1, 0, 0, 1000, 1000 + 9 * day, false},
        {"a second short of the day", NEW_HOLD, -1, 0, 0, 1000, 999 + day, false},
        {"seen in this pass", NEW_HOLD, -1, 0, 1, 1000, 1000 + day, false},
        {"a kidsconf section's client", NEW_HOLD, 0, 0, 0, 1000, 1000 + day, false},
        {"a free slot", NEW_HOLD, -1, 1, 0, 1000, 1000 + day, false},
        {"not yet seen by this run", NEW_HOLD, -1, 0, 0, 0, 1000 + day, false},
        {"the clock's count wrapped", NEW_LIMIT, -1, 0, 0, 0xfffff000u, day, true},
    };
    for (const Case &c : cases) {
        ClientRecord rec = base;
        rec.id = c.id;
        rec.free = c.free;
        rec.last_seen = c.last_seen;
        EXPECT_EQ(slot_due_back(rec, c.connected, c.now, c.rule), c.due) << c.what;
    }
}

TEST_F(NewDevices, OnlyAFileNobodyTouchedIsUntouched)
{
    global_new_devices = NEW_LIMIT;
    global_new_device_limit = 5;
    const std::pair<std::string, bool> cases[] = {
        {default_text("0", "00:00", "1"), false},  // under allow, or held and made valid
        {default_text("1", "0:05", "1"), true},    // under limit 0:05
        {default_text("0", "00:00", "0"), true},   // under hold
        {default_text("0", "00:00", "1") + "\n", false},
        {default_text("0", "0:00", "1"), false},   // the web interface's own writing
        {default_text("1", "0:30", "1"), false},   // a limit the parent set
        {default_text("0", "00:00", "1").replace(0, 4, "MAC=DA"), false},
        {"", false}};
    for (const auto &[text, untouched] : cases) {
        spew(conf(kMac), text);
        EXPECT_EQ(conf_file_untouched(kMac), untouched) << text;
    }
    unlink(conf(kMac).c_str());
    EXPECT_FALSE(conf_file_untouched(kMac));
}

TEST_F(NewDevices, NeverSetUpGivesItsSlotBackSetUpStays)
{
    global_new_devices = NEW_HOLD;
    const char *macs[] = {"da:00:00:00:00:01", "da:00:00:00:00:02", "da:00:00:00:00:03"};
    for (const char *mac : macs) {
        write_default_conf_file(mac);
        ASSERT_GE(load_conf_file(conf(mac).c_str()), 0);
    }
    // The second the parent set up (valid), the third was saved to kidsconf
    // (its section index).
    std::string set_up = slurp(conf(macs[1]));
    spew(conf(macs[1]), set_up.replace(set_up.find("Valid=0"), 7, "Valid=1"));
    scan_conf_files();
    client_table[0].blocked = 1;
    client_table[2].id = 0;
    int connected[MAX_CLIENTS] = {};
    tend_new_devices(connected, 5000);  // the first pass of this run
    for (int i = 0; i < 3; i++)
        EXPECT_EQ(client_table[i].last_seen, 5000u);
    tend_new_devices(connected, 5000 + NEW_DEVICE_KEEP - 1);
    EXPECT_FALSE(client_table[0].free);
    EXPECT_EQ(log(), "");

    tend_new_devices(connected, 5000 + NEW_DEVICE_KEEP);
    EXPECT_TRUE(client_table[0].free);
    EXPECT_EQ(client_table[0].id, -1);
    EXPECT_EQ(access(conf(macs[0]).c_str(), F_OK), -1);
    EXPECT_EQ(log(), acl_log("ACLDelEntry", macs[0]));
    EXPECT_FALSE(client_table[1].free);
    EXPECT_FALSE(client_table[2].free);
    // The set-up client's file is looked at again only a day later.
    EXPECT_EQ(client_table[1].last_seen, 5000 + NEW_DEVICE_KEEP);

    // A client seen keeps its slot.
    connected[1] = 1;
    tend_new_devices(connected, 5000 + 3 * NEW_DEVICE_KEEP);
    EXPECT_EQ(client_table[1].last_seen, 5000 + 3 * NEW_DEVICE_KEEP);
    EXPECT_FALSE(client_table[1].free);
}

// A stranger's untouched default file gives its slot back after a day
// unseen, but not once a child lists the device: the child's block must
// stay on the lists while the device is away.
TEST_F(NewDevices, ADeviceAChildListsKeepsItsSlot)
{
    global_new_devices = NEW_HOLD;
    const char *mac = "da:00:00:00:00:01";
    write_default_conf_file(mac);
    ASSERT_GE(load_conf_file(conf(mac).c_str()), 0);
    child_count = 1;
    children[0] = Child{};
    ASSERT_TRUE(mac_bytes_of(children[0].devices[0], mac));
    children[0].device_count = 1;
    int connected[MAX_CLIENTS] = {};
    tend_new_devices(connected, 5000);
    tend_new_devices(connected, 5000 + 2 * NEW_DEVICE_KEEP);
    EXPECT_FALSE(client_table[0].free);
    EXPECT_EQ(access(conf(mac).c_str(), F_OK), 0);
    EXPECT_EQ(log(), "");
    // Out of the child, it is a stranger again.
    child_count = 0;
    children[0] = Child{};
    tend_new_devices(connected, 5000 + 3 * NEW_DEVICE_KEEP);
    EXPECT_TRUE(client_table[0].free);
}

TEST_F(NewDevices, StationWithoutASlotIsHeldOnceAndReleased)
{
    global_new_devices = NEW_HOLD;
    const char *mac = "da:00:00:00:00:09";
    int none[MAX_CLIENTS] = {};
    hold_station(mac, 100);
    hold_station(mac, 101);  // seen again: no second block
    tend_new_devices(none, 102);
    EXPECT_EQ(log(), acl_log("ACLAddEntry", mac));
    for (const char *ifc : kIfs)
        EXPECT_EQ(acl(ifc), std::string(mac) + "\n") << ifc;
    // It gets a slot: that slot takes it as blocked, the list forgets it.
    ClientRecord slot{};
    snprintf(slot.mac, sizeof slot.mac, "%s", mac);
    EXPECT_TRUE(claim_held_station(slot));
    EXPECT_EQ(slot.blocked, 1);
    EXPECT_FALSE(claim_held_station(slot));

    // Not seen for a day, or the rule no longer hold: off the lists.
    hold_station(mac, 200);
    tend_new_devices(none, 200 + NEW_DEVICE_KEEP - 1);
    EXPECT_EQ(acl("ra0"), std::string(mac) + "\n");
    tend_new_devices(none, 200 + NEW_DEVICE_KEEP);
    EXPECT_EQ(acl("ra0"), "");
    hold_station(mac, 300);
    global_new_devices = NEW_LIMIT;
    tend_new_devices(none, 301);
    EXPECT_EQ(acl("ra0"), "");
    EXPECT_FALSE(claim_held_station(slot));
}

// Past the bound the held station seen longest ago is dropped off the lists
// first, for a stranger as for a family block.
TEST_F(NewDevices, HeldStationsStayWithinTheBoundOldestDroppedFirst)
{
    global_new_devices = NEW_HOLD;
    auto mac = [](int n) {
        char m[18];
        snprintf(m, sizeof m, "da:00:00:00:%02x:%02x", n >> 8, n & 0xff);
        return std::string(m);
    };
    // Seen in the order 1, 0, 2, 3, ...: 1 is the oldest.
    hold_station(mac(1).c_str(), 10);
    hold_station(mac(0).c_str(), 11);
    for (int n = 2; n < KIDS_ACL_BOUND; n++)
        hold_station(mac(n).c_str(), 10 + static_cast<uint32_t>(n));
    EXPECT_EQ(lines_of(acl("ra0")), KIDS_ACL_BOUND);
    spew(root_ + "/sim/log", "");
    hold_station(mac(KIDS_ACL_BOUND).c_str(), 1000);
    EXPECT_EQ(log(), acl_log("ACLDelEntry", mac(1)) + acl_log("ACLAddEntry", mac(KIDS_ACL_BOUND)));

    // The family: a client blocked drops the next oldest (0).
    ClientRecord &child = client_table[0];
    snprintf(child.mac, sizeof child.mac, "3c:22:fb:00:00:01");
    child.free = 0;
    child.valid = 1;
    spew(root_ + "/sim/log", "");
    set_acl(child, 0);
    EXPECT_EQ(log(), acl_log("ACLDelEntry", mac(0)) + acl_log("ACLAddEntry", child.mac));
    for (int n = 2; n <= KIDS_ACL_BOUND; n++)
        EXPECT_NE(acl("rai2").find(mac(n)), std::string::npos) << n;
    EXPECT_EQ(lines_of(acl("rai2")), KIDS_ACL_BOUND);
}

}  // namespace
