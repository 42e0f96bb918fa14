/*
 * Tests of the daemon's pieces: the clamping of the driver's station count, the JSON status line,
 * the command file and the station scan. The command tests run against a conf directory whose two
 * clients are loaded into client_table first. The scan tests run in a simulated router whose
 * station lists are plain text files per interface. Each check reads back the shared state
 * (client_table, connected[], the conf files) that the call under test leaves.
 */
#include "daemon.h"

#include <cstring>
#include <filesystem>

#include "kids_fixture.h"
#include "common/text.h"

namespace {

// Two client MACs in lower case, used by every test below; the capitals tests spell A in upper
// case.
const char A[] = "3c:22:fb:10:20:31";
const char B[] = "a4:83:e7:5b:0c:02";

TEST(StationTable, CountNeverBeyondTheBuffer)
{
    unsigned char table[STATION_TABLE_SIZE] = {};
    // Each count is stored in the table's first four bytes in native order; any count above 116
    // (MAX_STATIONS) must read as 116, so 117, 4096 and 0xFFFFFFFF all give 116.
    for (uint32_t n : {0u, 1u, 116u, 117u, 4096u, 0xFFFFFFFFu}) {
        memcpy(table, &n, sizeof n);
        EXPECT_EQ(station_count(table), n < 116 ? n : 116u) << n;
    }
}

TEST(StatusLine, FieldsAndEscapedTexts)
{
    ClientRecord rec{};
    rec.id = 3;
    copy_text(rec.mac, A, sizeof rec.mac);
    copy_text(rec.type, "Apple iPad", sizeof rec.type);
    copy_text(rec.name, "Tom \"x\",\"removed\":true", sizeof rec.name);
    copy_text(rec.host, "a\\b\tc", sizeof rec.host);
    rec.limit_minutes = 90;
    rec.timer_on = 1;
    rec.valid = 0;
    char line[STATUS_LINE_SIZE];
    // Traced: 3725 s remaining gives 1:02:05 (3600 + 2·60 + 5), limit 90 min gives 1:30, valid 0
    // gives "removed":true, and an empty ip shows as 不明. The name's quotes are escaped, so its
    // text stays inside its own string and adds no field.
    format_status_line(line, sizeof line, rec, 1, 3725);
    EXPECT_STREQ(line,
                 "{\"id\":\"3\",\"mac\":\"3c:22:fb:10:20:31\",\"type\":\"Apple iPad\","
                 "\"name\":\"Tom \\\"x\\\",\\\"removed\\\":true\",\"host\":\"a\\\\b\\tc\","
                 "\"timer\":{\"timerEnabled\":true,\"scheduleEnabled\":false,\"limit\":\"1:30\"},"
                 "\"status\":{\"remaining\":\"1:02:05\",\"connected\":true,\"ip\":\"不明\","
                 "\"removed\":true}}");

    // Every text at its longest and all of it escaped as \u00XX still fits.
    memset(rec.type, 1, sizeof rec.type - 1);
    memset(rec.name, 1, sizeof rec.name - 1);
    memset(rec.host, 1, sizeof rec.host - 1);
    memset(rec.ip, 1, sizeof rec.ip - 1);
    // 0xFFFFFFFF s is 4294967295 s: 1193046 h (4294965600 s) with 1695 s left, which is 28:15.
    format_status_line(line, sizeof line, rec, 0, 0xFFFFFFFF);
    EXPECT_NE(strstr(line, "\"remaining\":\"1193046:28:15\""), nullptr);
    // The 17 characters ,"removed":true}} close the line, showing that the longest escaped texts
    // were not cut off by STATUS_LINE_SIZE.
    EXPECT_STREQ(line + strlen(line) - 17, ",\"removed\":true}}");
}

class CommandFile : public KidsDir {
protected:
    // A and B each get a default conf file and a slot, with used_seconds 500 and online_since 42,
    // so reset() can tell a reset client (both zero) from an untouched one.
    void SetUp() override
    {
        KidsDir::SetUp();
        for (const char *mac : {A, B}) {
            write_default_conf_file(mac);
            int slot = load_conf_file(conf(mac).c_str());
            client_table[slot].used_seconds = 500;
            client_table[slot].online_since = 42;
        }
    }
    // Whatever the line says, the command file must be gone after one processing.
    void run(const std::string &line)
    {
        spew(dir_ + "/kids_command", line);
        process_command_file();
        EXPECT_FALSE(std::filesystem::exists(dir_ + "/kids_command")) << line;
    }
    bool reset(const char *mac) const
    {
        const ClientRecord &rec = client_table[find_client(mac)];
        return rec.used_seconds == 0 && rec.online_since == 0;
    }
};

TEST_F(CommandFile, LinesAndTheirEffect)
{
    struct Case {
        std::string line;
        bool a_reset, b_reset;
    } cases[] = {
        {"reset_timer", false, false},                  // the word alone names no client
        {"reset_timer ", false, false},
        {"Reset_timer " + std::string(A), false, false},  // exact letter case
        {" reset_timer " + std::string(A), false, false},
        {"reset_timer " + std::string(A), true, false},
        {"reset_timer  " + std::string(B) + "   " + A + " 00:11:22:33:44:55\n", true, true},
        {"reset_timer_" + std::string(A), true, false},   // any one separator
        {"reset_timers " + std::string(A), true, false},  // leading characters decide
        {"reset_timer " + std::string(A) + "\nreset_timer " + B, true, false},  // first line only
        {"reset_timer 3C:22:FB:10:20:31", true, false},  // a MAC in any letter case
    };
    for (const Case &c : cases) {
        // SetUp and TearDown around each case give every line fresh files and counters, so one
        // case's reset cannot show in the next.
        SetUp();
        run(c.line);
        EXPECT_EQ(reset(A), c.a_reset) << c.line;
        EXPECT_EQ(reset(B), c.b_reset) << c.line;
        TearDown();
    }
}

TEST_F(CommandFile, DelClientFreesTheSlotAndRemovesItsConfFile)
{
    // The slot number is kept before the delete, so the freed slot itself can be checked
    // afterwards.
    int b = find_client(B);
    run("del_client " + std::string(B) + " 00:11:22:33:44:55");
    EXPECT_EQ(find_client(B), -1);
    EXPECT_EQ(client_table[b].free, 1);
    EXPECT_EQ(client_table[b].id, -1);
    EXPECT_FALSE(std::filesystem::exists(conf(B)));
    EXPECT_TRUE(std::filesystem::exists(conf(A)));
    // A rescan of the directory must not bring B back: its conf file was removed, not only its
    // slot.
    scan_conf_files();
    EXPECT_EQ(find_client(B), -1);
    EXPECT_NE(find_client(A), -1);
    // A del_client with no MAC removes nothing.
    run("del_client");
    EXPECT_NE(find_client(A), -1);

    // A conf file named in capitals is found and removed too: a rescan does
    // not bring the client back.
    std::string upper = dir_ + "/3C:22:FB:10:20:31.conf";
    std::filesystem::rename(conf(A), upper);
    run("del_client 3c:22:FB:10:20:31");
    EXPECT_EQ(find_client(A), -1);
    EXPECT_FALSE(std::filesystem::exists(upper));
    scan_conf_files();
    EXPECT_EQ(find_client(A), -1);
}

// The scan in a simulated router whose DPI engine knows no users and whose
// database is empty (so nothing goes to the console).
class Scan : public SimRoot {
protected:
    void SetUp() override
    {
        // The DPI user list and the device database are made empty, and SHN_HOME_DIR points
        // dpi_db_path at dir_, so the database read is the empty file here.
        SimRoot::SetUp();
        (void)!system(("mkdir -p '" + root_ + "/sim/dpi'").c_str());
        spew(root_ + "/sim/dpi/users", "");
        spew(dir_ + "/bwdpi.devdb.db", "");
        setenv("SHN_HOME_DIR", dir_.c_str(), 1);
    }
    void TearDown() override
    {
        // Unset, so that later tests resolve the database under the default directory again.
        unsetenv("SHN_HOME_DIR");
        SimRoot::TearDown();
    }
    void stations(const char *ifc, const std::string &lines)
    {
        spew(root_ + "/sim/wifi/" + ifc + "/stations", lines);
    }
};

TEST_F(Scan, NewStationGetsDefaultFileAndSlotKnownOneIsConnected)
{
    write_default_conf_file(A);
    int a = load_conf_file(conf(A).c_str());
    // The all-zero MAC on ra0 must get neither a conf file nor a slot.
    stations("ra0", std::string(A) + " -50 10\n00:00:00:00:00:00 -50 10\n");
    stations("rai0", std::string(B) + " -60 10\n");
    int connected[MAX_CLIENTS];
    scan_stations(connected, mono_seconds());
    EXPECT_EQ(connected[a], 1);
    EXPECT_STREQ(client_table[a].type, "Unknown");
    int b = find_client(B);
    ASSERT_NE(b, -1);
    EXPECT_EQ(connected[b], 0);  // from the next pass on
    EXPECT_EQ(client_table[b].id, -1);
    // 28 characters: "MAC=" (4), the MAC (17), a newline (1), "ID=-1\n" (6).
    EXPECT_EQ(slurp(conf(B)).substr(0, 28), std::string("MAC=") + B + "\nID=-1\n");
    EXPECT_FALSE(std::filesystem::exists(conf("00:00:00:00:00:00")));
}

TEST_F(Scan, FullTableLeavesTheNewStationsFileAlone)
{
    // Every slot is taken, each by a MAC ending in its own index, so 02:00:00:00:00:07 is slot 7.
    for (int i = 0; i < MAX_CLIENTS; ++i) {
        client_table[i].free = 0;
        char mac[MAC_SIZE];
        snprintf(mac, sizeof mac, "02:00:00:00:00:%02x", i);
        set_client_mac(client_table[i], mac);
    }
    // Written by the web interface, waiting for a slot.
    const std::string waiting = std::string("MAC=") + B + "\nID=4\nMachineName=Ann\n";
    spew(conf(B), waiting);
    stations("ra0", std::string(B) + " -50 10\n02:00:00:00:00:07 -50 10\n");
    int connected[MAX_CLIENTS];
    scan_stations(connected, mono_seconds());
    EXPECT_EQ(slurp(conf(B)), waiting);
    EXPECT_EQ(find_client(B), -1);
    // A known station is still marked connected when the table is full.
    EXPECT_EQ(connected[7], 1);

    // Once a slot is free, the station takes the file that waited for it.
    memset(&client_table[7], 0, sizeof client_table[7]);
    client_table[7].free = 1;
    client_table[7].id = -1;
    ClientRecord ann{};
    copy_text(ann.mac, B, sizeof ann.mac);
    copy_text(ann.name, "Ann", sizeof ann.name);
    ann.id = 4;
    ann.limit_minutes = 30;
    ann.valid = 1;
    write_conf_file(ann);
    const std::string whole = slurp(conf(B));
    scan_stations(connected, mono_seconds());
    // The file written in full is loaded into the freed slot and is not rewritten.
    EXPECT_EQ(slurp(conf(B)), whole);
    ASSERT_EQ(find_client(B), 7);
    EXPECT_STREQ(client_table[7].name, "Ann");
    EXPECT_EQ(client_table[7].limit_minutes, 30);
}

// A station's conf file is written only where there is none: a file that
// names another MAC, or does not load, stays as it is. Group addresses
// (broadcast, multicast) are no stations: no file, no slot.
TEST_F(Scan, FileThatIsThereIsNeverWrittenOverAndGroupAddressesAreSkipped)
{
    const std::string other = std::string("MAC=") + B + "\nID=2\nMachineName=Ann\n";
    spew(conf(A), other);
    stations("ra0", std::string(A) + " -50 10\nff:ff:ff:ff:ff:ff -50 10\n01:00:5e:00:00:fb -50 10\n");
    stations("rai0", "33:33:00:00:00:01 -50 10\n");
    int connected[MAX_CLIENTS];
    scan_stations(connected, mono_seconds());
    // A second pass shows that the file naming B is not rewritten later either.
    scan_stations(connected, mono_seconds());
    EXPECT_EQ(slurp(conf(A)), other);
    EXPECT_EQ(find_client(A), -1);
    for (const char *group : {"ff:ff:ff:ff:ff:ff", "01:00:5e:00:00:fb", "33:33:00:00:00:01"}) {
        EXPECT_FALSE(std::filesystem::exists(conf(group))) << group;
        EXPECT_EQ(find_client(group), -1) << group;
    }
    // Slot 0 still free: none of these stations took any slot.
    EXPECT_EQ(client_table[0].free, 1);
}

}  // namespace
