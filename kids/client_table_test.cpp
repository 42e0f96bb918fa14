/*
 * Tests how client records move between conf files on disk and the in-memory client table: records
 * are written as text, loaded into slots, scanned in sorted order, reloaded after edits, and
 * removed. The KidsDir fixture supplies the folder (dir_), each MAC's file name (conf), file
 * writing and reading (spew, slurp) and a per-test table. Several tests compare bytes of
 * client_table before and after a load or scan, so a load that is refused or that overruns a row
 * or slot shows up as a difference. The helpers at the top build files shaped like those the web
 * interface writes, so each test states only the lines it cares about.
 */
#include <cstring>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

#include "kids_fixture.h"

namespace {

// Lower case on purpose: the capitals test expects every stored or written MAC to come back in
// this form.
constexpr char kMac[] = "aa:bb:cc:dd:ee:01";
// One value per hour, 24 in all: the row a default file holds for each weekday.
const std::string kZeros = "0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0";

std::string row_line(int day, const std::string &values)
{
    // For example row_line(2, "1,0") gives "Schedule2=1,0\n".
    return "Schedule" + std::to_string(day) + "=" + values + "\n";
}

// A conf file as the web interface writes one: the lines given, after the
// format's other lines with default values (a file that lacks one was
// caught while being written, and does not load).
std::string conf_text(const std::string &mac, const std::vector<std::string> &lines)
{
    std::string text = "MAC=" + mac + "\n";
    // Each key is paired with the default line used when no given line contains it; "Name=" also
    // matches inside "MachineName=".
    std::vector<std::pair<std::string, std::string>> keys = {
        {"ID=", "ID=-1"},         {"Name=", "MachineName="},   {"TimerOn=", "TimerOn=0"},
        {"ScheduleOn=", "ScheduleOn=0"}, {"SetTime=", "SetTime=0:00"}, {"Valid=", "Valid=1"}};
    // Default rows for every weekday, each already ending in a newline.
    for (int d = 0; d < WEEKDAYS; d++)
        keys.push_back({"Schedule" + std::to_string(d) + "=", row_line(d, kZeros)});
    for (const auto &[key, line] : keys) {
        // A key counts as given when it appears anywhere in a given line, so "Schedule4=..." drops
        // only the default row 4.
        bool given = false;
        for (const std::string &l : lines)
            given = given || l.find(key) != std::string::npos;
        if (!given)
            text += line.back() == '\n' ? line : line + "\n";
    }
    // Given lines follow all defaults, in the order given, so they come last in the file.
    for (const std::string &l : lines)
        text += l + "\n";
    // Tests that need the writer's exact line order, such as the half-written file test, build
    // their text by hand instead.
    return text;
}

// A full client; tests rely on index 2 being the TimerOn line and index 5 the Schedule2 row (hours
// 0 to 11 on).
const std::vector<std::string> kBase = {
    "ID=3", "MachineName=Tablet", "TimerOn=1", "ScheduleOn=1", "SetTime=1:30",
    "Schedule2=1,1,1,1,1,1,1,1,1,1,1,1,0,0,0,0,0,0,0,0,0,0,0,0", "Valid=1",
};

using ClientTable = KidsDir;

TEST_F(ClientTable, ConfFileRoundTrip)
{
    // TimerOn and ScheduleOn load as no more than the global flag (see ValueLines), so both flags
    // are raised for the 1s to read back.
    global_timer_on = 1;
    global_schedule_on = 1;
    ClientRecord rec{};
    rec.id = 7;
    strcpy(rec.mac, kMac);
    strcpy(rec.name, "Kid's phone");
    // Written as hours and minutes: 240 becomes "SetTime=4:00".
    rec.limit_minutes = 240;
    rec.timer_on = 1;
    rec.schedule_on = 1;
    rec.valid = 1;
    for (int d = 0; d < WEEKDAYS; d++)
        for (int h = 0; h < HOURS; h++)
            rec.schedule[d][h] = static_cast<int8_t>((d + h) % 3 == 0);
    write_conf_file(rec);

    std::string text = slurp(conf(kMac));
    // The 99 characters run through the first value of row 0, which is 1 since (0+0)%3 is 0; they
    // also fix the field order MAC, ID, MachineName, TimerOn, ScheduleOn, SetTime, rows.
    EXPECT_EQ(text.substr(0, 99),
              "MAC=aa:bb:cc:dd:ee:01\nID=7\nMachineName=Kid's phone\nTimerOn=1\nScheduleOn=1\n"
              "SetTime=4:00\nSchedule0=1,");
    // Valid is the file's last line.
    EXPECT_EQ(text.substr(text.size() - 8), "Valid=1\n");

    // An empty table gives the first client slot 0.
    int slot = load_conf_file(conf(kMac).c_str());
    ASSERT_EQ(slot, 0);
    const ClientRecord &got = client_table[slot];
    EXPECT_EQ(got.id, 7);
    EXPECT_STREQ(got.mac, kMac);
    EXPECT_STREQ(got.name, "Kid's phone");
    EXPECT_EQ(got.limit_minutes, 240);
    EXPECT_EQ(got.timer_on, 1);
    EXPECT_EQ(got.schedule_on, 1);
    EXPECT_EQ(got.valid, 1);
    // free is 0 for a slot holding a client.
    EXPECT_EQ(got.free, 0);
    EXPECT_EQ(memcmp(got.schedule, rec.schedule, sizeof rec.schedule), 0);
}

// The whole file as written, byte for byte, for the widest record there is:
// a name of 99 characters, negative values in the switches and the limit,
// every schedule value "-128" (what a row of bad characters reads as).
TEST_F(ClientTable, ConfFileWholeForTheWidestRecord)
{
    ClientRecord rec{};
    // INT32_MIN written as an expression, since the literal 2147483648 does not fit an int.
    rec.id = -2147483647 - 1;
    strcpy(rec.mac, "AA:BB:CC:DD:EE:01");
    memset(rec.name, 'n', TEXT_SIZE - 1);
    rec.timer_on = -2147483647 - 1;
    rec.schedule_on = -2147483647 - 1;
    rec.limit_minutes = -2147483647 - 1;
    rec.valid = -2147483647 - 1;
    memset(rec.schedule, -128, sizeof rec.schedule);
    write_conf_file(rec);

    // 24 fields of "-128" joined by commas: 24*5-1 = 119 characters, field h starting at h*5.
    std::string rows(HOURS * 5 - 1, ',');
    for (int h = 0; h < HOURS; h++)
        rows.replace(static_cast<size_t>(h) * 5, 4, "-128");
    // The writer lower-cases the upper-case MAC set above.
    std::string want = "MAC=aa:bb:cc:dd:ee:01\nID=-2147483648\nMachineName=" +
                       std::string(TEXT_SIZE - 1, 'n') +
                       "\nTimerOn=-2147483648\nScheduleOn=-2147483648\nSetTime=-35791394:-8\n";
    for (int d = 0; d < WEEKDAYS; d++)
        want += row_line(d, rows);
    want += "Valid=-2147483648\n";
    EXPECT_EQ(slurp(conf(kMac)), want);
    // The text as the writer makes it, and nothing when it does not fit.
    std::vector<char> text(CONF_TEXT_SIZE);
    // On success conf_file_text returns the text's length, without the terminating NUL.
    EXPECT_EQ(conf_file_text(text.data(), text.size(), kMac, rec, nullptr), want.size());
    EXPECT_EQ(std::string(text.data()), want);
    // A buffer of exactly the text's length leaves no room for the NUL, so the writer returns 0
    // and writes nothing usable.
    EXPECT_EQ(conf_file_text(text.data(), want.size(), kMac, rec, nullptr), 0u);
    EXPECT_EQ(conf_file_text(text.data(), 10, kMac, rec, nullptr), 0u);
}

TEST_F(ClientTable, DefaultConfFileLoadsAsAnOpenClient)
{
    write_default_conf_file(kMac);
    // The default file writes "00:00", two digits for hours, unlike the writer's "4:00" form.
    std::string want = "MAC=aa:bb:cc:dd:ee:01\nID=-1\nMachineName=\nTimerOn=0\nScheduleOn=0\n"
                       "SetTime=00:00\n";
    for (int d = 0; d < WEEKDAYS; d++)
        want += row_line(d, kZeros);
    want += "Valid=1\n";
    EXPECT_EQ(slurp(conf(kMac)), want);

    ASSERT_EQ(load_conf_file(conf(kMac).c_str()), 0);
    // A default file yields an id of -1 and no time limit, with the client valid.
    EXPECT_EQ(client_table[0].id, -1);
    EXPECT_EQ(client_table[0].valid, 1);
    EXPECT_EQ(client_table[0].limit_minutes, 0);
}

TEST_F(ClientTable, ValueLines)
{
    struct Case {
        int32_t global_timer;
        const char *line;
        // A pointer to member picks which field of the loaded record each case checks.
        int32_t ClientRecord::*field;
        int32_t want;
    } cases[] = {
        {0, "SetTime=00:00", &ClientRecord::limit_minutes, 0},
        {0, "SetTime=0:00", &ClientRecord::limit_minutes, 0},
        {0, "SetTime=4", &ClientRecord::limit_minutes, 240},
        {0, "SetTime=1:30", &ClientRecord::limit_minutes, 90},
        {0, "SetTime=0:5", &ClientRecord::limit_minutes, 5},
        {0, "SetTime=", &ClientRecord::limit_minutes, 0},
        {0, "TimerOn=1", &ClientRecord::timer_on, 0},
        {1, "TimerOn=3", &ClientRecord::timer_on, 1},
        {3, "TimerOn=2", &ClientRecord::timer_on, 2},
        {1, "TimerOn=0", &ClientRecord::timer_on, 0},
        {0, "ID=12", &ClientRecord::id, 12},
        {0, "Valid=0", &ClientRecord::valid, 0},
        // The key may stand anywhere in the line; trailing blanks go.
        {1, "x TimerOn=1 \t", &ClientRecord::timer_on, 1},
    };
    // In each TimerOn case the result is the smaller of the global flag and the line's value, e.g.
    // global 3 with TimerOn=2 gives 2. SetTime reads "H:MM", "H" alone as hours (4 gives 240) and
    // an empty value as 0.
    for (const Case &c : cases) {
        // Cleared each time so the file always loads into slot 0 as a new client.
        clear_client_table();
        global_timer_on = c.global_timer;
        spew(conf(kMac), conf_text(kMac, {"Valid=1", c.line}));
        ASSERT_EQ(load_conf_file(conf(kMac).c_str()), 0) << c.line;
        EXPECT_EQ(client_table[0].*c.field, c.want) << c.line;
    }
}

// Which edits of a known client's conf file restart the day's count.
TEST_F(ClientTable, ChangeDetection)
{
    struct Case {
        const char *edit;  // replaces the line with the same key
        bool restarts;
    } cases[] = {
        {nullptr, false},
        {"MachineName=Laptop", true},
        {"SetTime=2:00", true},
        {"TimerOn=0", true},
        {"Valid=0", true},
        {"ScheduleOn=0", false},
        {"Schedule2=0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0", false},
        {"ID=9", false},
    };
    // Flags raised so the TimerOn edit is seen as a change from 1 to 0.
    global_timer_on = 1;
    global_schedule_on = 1;
    for (const Case &c : cases) {
        const char *what = c.edit ? c.edit : "unchanged";
        clear_client_table();
        spew(conf(kMac), conf_text(kMac, kBase));
        ASSERT_EQ(load_conf_file(conf(kMac).c_str()), 0);
        // Counts and the block flag set by hand after the first load; a reload that keeps the
        // count must leave these values alone.
        client_table[0].used_seconds = 500;
        client_table[0].online_since = 77;
        client_table[0].blocked = 1;

        std::vector<std::string> lines = kBase;
        if (c.edit) {
            // The key is the text through '=', e.g. "SetTime=2:00" gives "SetTime=", and replaces
            // the kBase line starting with it.
            std::string key = std::string(c.edit).substr(0, std::string(c.edit).find('=') + 1);
            for (std::string &l : lines)
                if (l.compare(0, key.size(), key) == 0)
                    l = c.edit;
        }
        spew(conf(kMac), conf_text(kMac, lines));
        ASSERT_EQ(load_conf_file(conf(kMac).c_str()), 0) << what;
        // Name, limit, own TimerOn and Valid restart the count; ScheduleOn, schedule rows and ID
        // do not.
        EXPECT_EQ(client_table[0].used_seconds, c.restarts ? 0u : 500u) << what;
        EXPECT_EQ(client_table[0].online_since, c.restarts ? 0u : 77u) << what;
        EXPECT_EQ(client_table[0].blocked, 1) << what;  // no conf file carries it
    }
}

// The global timer flag switched off and on again (the global settings
// file, then a reload of the same conf file) keeps the day's count, the
// running period folded into it; the client's own switch restarts it,
// whatever the global flag.
TEST_F(ClientTable, GlobalTimerSwitchKeepsTheCountOwnSwitchRestartsIt)
{
    // Steps run in order on one record: global flag off, back on, the client's own switch off,
    // then the global off while the own switch goes back on. The last step restarts though
    // timer_on reads 0 before and after, as the file's TimerOn changed from 0 to 1.
    struct Step {
        int32_t global;
        const char *timer_line;
        int32_t timer_on;
        bool kept;
    } steps[] = {
        {0, "TimerOn=1", 0, true},
        {1, "TimerOn=1", 1, true},
        {1, "TimerOn=0", 0, false},
        {0, "TimerOn=1", 0, false},
    };
    global_timer_on = 1;
    global_schedule_on = 1;
    clear_client_table();
    spew(conf(kMac), conf_text(kMac, kBase));
    ASSERT_EQ(load_conf_file(conf(kMac).c_str()), 0);
    ClientRecord &rec = client_table[0];
    for (const Step &st : steps) {
        const std::string what = std::to_string(st.global) + " " + st.timer_line;
        rec.used_seconds = 500;
        // A running period of about 100 seconds, which a kept count folds in: 500 + 100 = 600.
        rec.online_since = mono_seconds() - 100;
        std::vector<std::string> lines = kBase;
        lines[2] = st.timer_line;
        spew(conf(kMac), conf_text(kMac, lines));
        // Set after the file is written but before the load, which reads it.
        global_timer_on = st.global;
        ASSERT_EQ(load_conf_file(conf(kMac).c_str()), 0) << what;
        EXPECT_EQ(rec.timer_on, st.timer_on) << what;
        if (!st.kept) {
            EXPECT_EQ(rec.used_seconds, 0u) << what;
            EXPECT_EQ(rec.online_since, 0u) << what;
        } else if (st.timer_on) {
            EXPECT_EQ(rec.used_seconds, 500u) << what;
        } else {
            // The upper bound allows for the clock ticking a second or two during the test.
            EXPECT_GE(rec.used_seconds, 600u) << what;
            EXPECT_LE(rec.used_seconds, 602u) << what;
            EXPECT_EQ(rec.online_since, 0u) << what;
        }
    }
}

TEST_F(ClientTable, ScheduleLines)
{
    // Each case loads one schedule line among the default zero rows and checks every row of slot
    // 0.
    const std::string ones = "1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1";
    struct Case {
        std::string line;
        // Rows 7 and up, negative, non-numeric and overflowing indices all change nothing.
        int day;             // row that changes, -1: none
        int8_t want[HOURS];  // that row afterwards
    } cases[] = {
        {"Schedule4=" + ones, 4, {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}},
        {"Schedule0=1,0,2", 0, {1, 0, 2}},  // short: the hours it lacks are 0
        {"Schedule6=", 6, {}},
        {"ScheduleX=" + ones, -1, {}},
        {"Schedule7=" + ones, -1, {}},
        {"Schedule12=" + ones, -1, {}},
        {"Schedule99999999999999999999=" + ones, -1, {}},
        {"Schedule-1=" + ones, -1, {}},
    };
    for (const Case &c : cases) {
        clear_client_table();
        // Neighbours of the row in memory, in this slot and the next.
        memset(client_table[0].schedule, 5, sizeof client_table[0].schedule);
        client_table[0].was_connected = 0x11223344;
        // Slot 1 is a copy of slot 0, so an overrun past the end of slot 0 shows as a difference
        // from before.
        client_table[1] = client_table[0];
        ClientRecord before = client_table[0];
        spew(conf(kMac), conf_text(kMac, {c.line}));
        ASSERT_EQ(load_conf_file(conf(kMac).c_str()), 0) << c.line;
        // "Schedule0=1,0,2" leaves hours 3 to 23 at 0, and "Schedule6=" clears its row, since
        // conf_text then supplies no default row 6.
        static const int8_t kNone[HOURS] = {};  // the rows the file fills in
        for (int d = 0; d < WEEKDAYS; d++) {
            const int8_t *want = d == c.day ? c.want : kNone;
            EXPECT_EQ(memcmp(client_table[0].schedule[d], want, HOURS), 0) << c.line << " day " << d;
        }
        EXPECT_EQ(client_table[0].was_connected, 0x11223344) << c.line;
        EXPECT_EQ(memcmp(&client_table[1], &before, sizeof before), 0) << c.line;
    }
}

TEST_F(ClientTable, FilesThatAreNotLoaded)
{
    // Every case has a MAC line that is missing, not first, not six colon-separated hex pairs, or
    // with characters after them; each load returns -1.
    struct Case {
        const char *what;
        std::string text;
    } cases[] = {
        {"empty", ""},
        {"no MAC= first", "ID=1\nMAC=aa:bb:cc:dd:ee:01\n"},
        {"short MAC", "MAC=aa:bb:cc:dd:ee:0\n"},
        {"MAC with more after it", "MAC=aa:bb:cc:dd:ee:01x\n"},
        {"dashes", "MAC=aa-bb-cc-dd-ee-01\n"},
        {"not hex", "MAC=aa:bb:cc:dd:ee:0g\n"},
        {"over-long MAC", "MAC=" + std::string(5000, 'a') + "\n"},
        {"path in MAC", "MAC=../../etc/passwd\n"},
    };
    for (const Case &c : cases) {
        spew(dir_ + "/x.conf", c.text);
        EXPECT_EQ(load_conf_file((dir_ + "/x.conf").c_str()), -1) << c.what;
    }
    EXPECT_EQ(load_conf_file((dir_ + "/missing.conf").c_str()), -1);
    // No refused file, nor the missing one, takes a slot.
    for (const ClientRecord &rec : client_table)
        ASSERT_EQ(rec.free, 1);
}

// The web interface rewrites a file in place: a scan that catches it
// midway finds the lines up to some point only. Until the file holds every
// line through Valid=, the client stays as it was, day's count included.
TEST_F(ClientTable, FileCaughtWhileBeingWrittenChangesNothing)
{
    // Loaded first through scan_conf_files, as the daemon does, so later scans are compared
    // against this record.
    global_timer_on = 1;
    spew(conf(kMac), conf_text(kMac, kBase));
    scan_conf_files();
    client_table[0].used_seconds = 300;
    client_table[0].online_since = 40;
    const ClientRecord before = client_table[0];
    // In the writer's order, only the name changed.
    std::string whole = std::string("MAC=") + kMac +
                        "\nID=3\nMachineName=Kim\nTimerOn=1\nScheduleOn=1\nSetTime=1:30\n";
    for (int d = 0; d < WEEKDAYS; d++)
        whole += d == 2 ? kBase[5] + "\n" : row_line(d, kZeros);
    whole += "Valid=1\n";
    // Cuts fall inside the name ("MachineName=Ki"), just before "Valid=", and ten characters into
    // row 6's values.
    for (size_t cut : {whole.find("MachineName=") + 14, whole.find("Valid="),
                       whole.find("Schedule6=") + 20}) {
        spew(conf(kMac), whole.substr(0, cut));
        EXPECT_EQ(load_conf_file(conf(kMac).c_str()), -1) << cut;
        scan_conf_files();
        // The following scan must leave the slot byte for byte as it was, counts included.
        EXPECT_EQ(memcmp(&client_table[0], &before, sizeof before), 0) << cut;
    }
    // A new client's half-written file takes no slot.
    spew(conf("aa:bb:cc:dd:ee:02"), whole.substr(0, whole.find("Valid=")));
    // A new client's file cut before Valid= is refused like the others.
    EXPECT_EQ(load_conf_file(conf("aa:bb:cc:dd:ee:02").c_str()), -1);
    EXPECT_EQ(client_table[1].free, 1);
    EXPECT_EQ(client_table[1].mac[0], '\0');
    // Whole again: the new name starts the day afresh.
    spew(conf(kMac), whole);
    ASSERT_EQ(load_conf_file(conf(kMac).c_str()), 0);
    EXPECT_STREQ(client_table[0].name, "Kim");
    // The name change restarts the count, as in ChangeDetection.
    EXPECT_EQ(client_table[0].used_seconds, 0u);
}

TEST_F(ClientTable, OverLongLinesAreCutNeverOverrun)
{
    // A 100-character name keeps 99; a line longer than the 4095-character
    // line buffer is passed over whole, and no piece of it counts as a line.
    std::string name(100, 'n');
    // Cut at the buffer's size, the tail of this line would read as a line ending in "Valid=0".
    std::string huge = "MachineName=" + std::string(5000, 'x') + "Valid=0";
    // Name 101 characters long with its key; SetTime 2:00 gives the 120 checked below.
    spew(conf(kMac), conf_text(kMac, {"MachineName=" + name, "Valid=1", "SetTime=2:00"}));
    ASSERT_EQ(load_conf_file(conf(kMac).c_str()), 0);
    EXPECT_EQ(std::string(client_table[0].name), name.substr(0, 99));

    // Marker in the next slot's id; the loop checks it after each load.
    client_table[1].id = 0x5a5a5a5a;
    // Only the long line differs between the reloads, so a kept count of 600 shows that no field
    // that restarts the count was changed.
    client_table[0].used_seconds = 600;
    struct Case {
        const char *what;
        std::string line;
    } cases[] = {
        {"piece that is a line", huge},
        {"limit carried by a long name", "MachineName=" + std::string(4090, 'x') + "SetTime=0:01"},
        {"line of 4096", "MachineName=" + std::string(4096 - 12, 'x')},
    };
    for (const Case &c : cases) {
        // The file's own lines first: a piece of the long line read as a
        // line would override them.
        spew(conf(kMac), conf_text(kMac, {"MachineName=" + name, "Valid=1", "SetTime=2:00", c.line}));
        ASSERT_EQ(load_conf_file(conf(kMac).c_str()), 0) << c.what;
        EXPECT_EQ(std::string(client_table[0].name), name.substr(0, 99)) << c.what;
        EXPECT_EQ(client_table[0].valid, 1) << c.what;
        EXPECT_EQ(client_table[0].limit_minutes, 120) << c.what;
        EXPECT_EQ(client_table[0].used_seconds, 600u) << c.what;  // nothing changed
        EXPECT_EQ(client_table[1].id, 0x5a5a5a5a);
    }
    // 4095 characters are a line; the first line too long holds no MAC.
    spew(conf(kMac), conf_text(kMac, {"MachineName=" + std::string(4095 - 12, 'y')}));
    // A line of exactly 4095 characters is read, and its name cut to 99.
    ASSERT_EQ(load_conf_file(conf(kMac).c_str()), 0);
    EXPECT_EQ(std::string(client_table[0].name), std::string(99, 'y'));
    // The first line exceeds the buffer, so no MAC is found and the file is refused.
    spew(conf(kMac), "MAC=" + std::string(kMac) + std::string(4100, ' ') + "\nValid=0\n");
    EXPECT_EQ(load_conf_file(conf(kMac).c_str()), -1);
}

// A MAC in any letter case names one client: the table, the file name and
// the file the daemon writes hold lower case.
TEST_F(ClientTable, MacInCapitalsIsOneClientInLowerCase)
{
    // The file is named and keyed in capitals; the table stores the MAC in lower case.
    const std::string upper = "AA:BB:CC:DD:EE:01";
    spew(conf(upper), conf_text(upper, kBase));
    ASSERT_EQ(load_conf_file(conf(upper).c_str()), 0);
    EXPECT_STREQ(client_table[0].mac, kMac);
    // find_client matches whatever the letter case of its argument.
    EXPECT_EQ(find_client(kMac), 0);
    EXPECT_EQ(find_client("aA:Bb:cc:DD:ee:01"), 0);
    // A second file for the same MAC in another case loads into the same slot 0.
    spew(conf("aa:bb:cc:dd:EE:01"), conf_text("aa:bb:cc:dd:EE:01", kBase));
    EXPECT_EQ(load_conf_file(conf("aa:bb:cc:dd:EE:01").c_str()), 0);

    char path[256];
    // With both files present the capitals' name is found first, upper-case letters sorting before
    // lower-case.
    ASSERT_TRUE(find_conf_file(path, sizeof path, "aa:bb:cc:dd:ee:01"));
    EXPECT_EQ(std::string(path), conf("AA:BB:CC:DD:EE:01"));  // sorted first
    // conf_path builds the lower-case name from any case.
    ASSERT_TRUE(conf_path(path, sizeof path, upper.c_str()));
    EXPECT_EQ(std::string(path), conf(kMac));

    ClientRecord rec = client_table[0];
    strcpy(rec.mac, upper.c_str());
    write_conf_file(rec);
    write_default_conf_file("AA:BB:CC:DD:EE:02");
    // 22 characters: "MAC=", the 17-character MAC and the newline.
    EXPECT_EQ(slurp(conf(kMac)).substr(0, 22), "MAC=" + std::string(kMac) + "\n");
    EXPECT_EQ(slurp(conf("aa:bb:cc:dd:ee:02")).substr(0, 22), "MAC=aa:bb:cc:dd:ee:02\n");
    // remove_conf_files removes each case variant of the name, leaving only the second client's
    // file in the folder.
    remove_conf_files(kMac);
    EXPECT_EQ(system(("test \"$(ls -A '" + dir_ + "')\" = 'aa:bb:cc:dd:ee:02.conf'").c_str()), 0);
    EXPECT_FALSE(find_conf_file(path, sizeof path, kMac));
}

// Links, FIFOs and folders under a conf file's name are not read, and
// opening them never blocks; what the daemon writes replaces a link at its
// name (or at the name of its temporary copy) and never writes through it.
TEST_F(ClientTable, OnlyRegularFilesAreReadAndLinksAreNeverWrittenThrough)
{
    const std::string target = dir_ + "/target";
    spew(target, conf_text(kMac, {"MachineName=secret"}));
    // A link to a readable, well-formed conf file is still refused.
    symlink(target.c_str(), conf(kMac).c_str());
    EXPECT_EQ(load_conf_file(conf(kMac).c_str()), -1);
    remove(conf(kMac).c_str());
    // A FIFO is refused without the open waiting for a writer.
    ASSERT_EQ(mkfifo(conf(kMac).c_str(), 0600), 0);
    EXPECT_EQ(load_conf_file(conf(kMac).c_str()), -1);
    remove(conf(kMac).c_str());
    mkdir(conf(kMac).c_str(), 0700);
    EXPECT_EQ(load_conf_file(conf(kMac).c_str()), -1);
    rmdir(conf(kMac).c_str());
    spew(target + "2", "TimerOn=5\n");
    // The global settings read as a link are ignored: TimerOn=5 would change the flag.
    symlink((target + "2").c_str(), (dir_ + "/global_settings").c_str());
    global_timer_on = 1;
    read_global_settings();
    EXPECT_EQ(global_timer_on, 1);

    const std::string before = slurp(target);
    // Links wait at the temporary name of one file and the final name of another; both writes must
    // leave the target's bytes alone.
    symlink(target.c_str(), (conf(kMac) + ".new").c_str());
    write_default_conf_file(kMac);
    symlink(target.c_str(), conf("aa:bb:cc:dd:ee:02").c_str());
    write_default_conf_file("aa:bb:cc:dd:ee:02");
    EXPECT_EQ(slurp(target), before);
    // Both names now hold the daemon's own files, which load into slots 0 and 1.
    EXPECT_EQ(load_conf_file(conf(kMac).c_str()), 0);
    EXPECT_EQ(load_conf_file(conf("aa:bb:cc:dd:ee:02").c_str()), 1);
    // No temporary copy is left behind.
    EXPECT_FALSE(std::filesystem::exists(conf(kMac) + ".new"));
}

TEST_F(ClientTable, ScanSkipsAllZeroMacAndMarksRemovedClients)
{
    const char *b = "aa:bb:cc:dd:ee:02";
    spew(conf(b), conf_text(b, {"Valid=1"}));
    spew(conf(kMac), conf_text(kMac, {"Valid=1"}));
    // An all-zero MAC is well formed but is skipped by the scan.
    spew(conf("00:00:00:00:00:00"), conf_text("00:00:00:00:00:00", {"Valid=1"}));
    // The global settings file shares the folder and is not taken for a client.
    spew(dir_ + "/global_settings", "TimerOn=1\n");
    scan_conf_files();
    // Sorted order gives the slots.
    EXPECT_STREQ(client_table[0].mac, kMac);
    EXPECT_STREQ(client_table[1].mac, b);
    EXPECT_EQ(client_table[2].free, 1);
    // Slots follow the sorted file names: kMac before b, the all-zero file taking none.
    EXPECT_EQ(find_client("00:00:00:00:00:00"), -1);

    client_table[1].used_seconds = 300;
    client_table[1].online_since = 10;
    client_table[0].used_seconds = 20;
    // With b's file gone, the next scan keeps its slot and MAC but clears valid and both counts,
    // leaving the other client as it was.
    remove(conf(b).c_str());
    scan_conf_files();
    EXPECT_EQ(client_table[1].free, 0);
    EXPECT_EQ(client_table[1].valid, 0);
    EXPECT_EQ(client_table[1].used_seconds, 0u);
    EXPECT_EQ(client_table[1].online_since, 0u);
    EXPECT_EQ(client_table[0].valid, 1);
    EXPECT_EQ(client_table[0].used_seconds, 20u);
    EXPECT_EQ(find_client(b), 1);
}

TEST_F(ClientTable, FullTableIgnoresTheNextClient)
{
    char mac[18];
    // One file more than the table holds.
    for (int i = 0; i <= MAX_CLIENTS; i++) {
        // Two hex bytes from i, e.g. i = 99 gives "02:00:00:00:00:63".
        snprintf(mac, sizeof mac, "02:00:00:00:%02x:%02x", i / 256, i % 256);
        spew(conf(mac), conf_text(mac, {"Valid=1"}));
    }
    scan_conf_files();
    ClientRecord before[MAX_CLIENTS];
    memcpy(before, client_table, sizeof before);
    // Slots fill in sorted order: i = 99 (hex 63) sits in slot 99, and i = 100 (hex 64) has none.
    EXPECT_EQ(find_client("02:00:00:00:00:63"), 99);
    EXPECT_EQ(find_client("02:00:00:00:00:64"), -1);
    // Loading the extra client directly is refused and changes no slot.
    EXPECT_EQ(load_conf_file(conf("02:00:00:00:00:64").c_str()), -1);
    EXPECT_EQ(memcmp(before, client_table, sizeof before), 0);
}

TEST_F(ClientTable, WritersSkipMacsThatAreNotWellFormed)
{
    // A path, a MAC of five groups and a 300-character string; none names a file, inside the
    // folder or beside it.
    ClientRecord rec{};
    strcpy(rec.mac, "../escape");
    write_conf_file(rec);
    write_default_conf_file("aa:bb:cc:dd:ee");
    write_default_conf_file(std::string(300, 'a').c_str());
    EXPECT_EQ(slurp(dir_ + "/../escape.conf"), "");
    // The folder stays empty.
    EXPECT_EQ(system(("test \"$(ls -A '" + dir_ + "')\" = ''").c_str()), 0);
}

TEST_F(ClientTable, WriteThatDoesNotFitLeavesThePreviousFileWhole)
{
    constexpr char kNew[] = "aa:bb:cc:dd:ee:02";
    ClientRecord rec{};
    strcpy(rec.mac, kMac);
    strcpy(rec.name, "Before");
    rec.valid = 1;
    // A whole file to compare against after the failing writes.
    write_conf_file(rec);
    const std::string before = slurp(conf(kMac));
    ASSERT_NE(before.find("Valid=1\n"), std::string::npos);

    strcpy(rec.name, "After");
    {
        // Writes made while full is in scope are expected to fail; the old file must survive each
        // of the three.
        FileSizeLimit full(64);
        write_conf_file(rec);
        write_default_conf_file(kMac);
        write_default_conf_file(kNew);
    }
    // The failed rewrite and failed default both leave the earlier bytes.
    EXPECT_EQ(slurp(conf(kMac)), before);
    // Neither a part of the new client's file nor a leftover copy.
    EXPECT_EQ(system(("test \"$(ls -A '" + dir_ + "')\" = '" + kMac + ".conf'").c_str()), 0);

    // With full out of scope the same write goes through and loads.
    write_conf_file(rec);
    ASSERT_EQ(load_conf_file(conf(kMac).c_str()), 0);
    EXPECT_STREQ(client_table[0].name, "After");
}

TEST(MacText, WellFormed)
{
    struct Case {
        const char *mac;
        bool ok;
    } cases[] = {
        {"aa:bb:cc:dd:ee:ff", true}, {"AA:BB:CC:DD:EE:FF", true}, {"00:00:00:00:00:00", true},
        {"aa:bb:cc:dd:ee:f", false}, {"aa:bb:cc:dd:ee:ff0", false}, {"aa:bb:cc:dd:ee:ff\n", false},
        {"aabb:cc:dd:ee:ff:", false}, {"aa:bb:cc:dd:ee:fg", false}, {"", false},
        {"aa:bb:cc:dd:ee", false},
    };
    // Well formed means 17 characters: six hex pairs in either case joined by colons, and nothing
    // after.
    for (const Case &c : cases)
        EXPECT_EQ(mac_well_formed(c.mac), c.ok) << c.mac;
}

TEST(TrimLineEnd, OneNewlineThenBlanksAndTabs)
{
    // Only one newline comes off, then spaces and tabs: "a\n\n" keeps its first newline, "a \n "
    // stops at the newline, and "\r" is not a blank.
    struct Case {
        const char *in, *out;
    } cases[] = {
        {"TimerOn=1 \t\n", "TimerOn=1"}, {"", ""},        {"\n", ""},      {" \t ", ""},
        {"a\n\n", "a\n"},                {"a \n ", "a \n"}, {"a\r\n", "a\r"},
    };
    for (const Case &c : cases) {
        // Large enough for every input here, terminator included.
        char buf[32];
        strcpy(buf, c.in);
        trim_line_end(buf);
        EXPECT_STREQ(buf, c.out) << '"' << c.in << '"';
    }
}

TEST_F(ClientTable, GlobalSettings)
{
    // Starting values 7 and 8 show which flags a file leaves alone.
    struct Case {
        const char *text;  // nullptr: no file
        int32_t timer, schedule;
    } cases[] = {
        {"TimerOn=1\nScheduleOn=1\n", 1, 1},
        {"ScheduleOn=0 \nTimerOn=0\n", 0, 0},
        {"TimerOn=abc\nScheduleOn=\n", 7, 8},
        {nullptr, 7, 8},
        {"junk\n", 7, 8},
    };
    for (const Case &c : cases) {
        global_timer_on = 7;
        global_schedule_on = 8;
        remove((dir_ + "/global_settings").c_str());
        // Without text the file stays removed, as the missing-file case needs.
        if (c.text)
            spew(dir_ + "/global_settings", c.text);
        read_global_settings();
        // Non-numeric or empty values, a missing file and unknown lines leave both flags as they
        // were; a trailing blank after a value is accepted.
        EXPECT_EQ(global_timer_on, c.timer) << (c.text ? c.text : "no file");
        EXPECT_EQ(global_schedule_on, c.schedule) << (c.text ? c.text : "no file");
    }
}

}  // namespace
