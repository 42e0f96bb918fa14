// The station scan's MAC lookups by six bytes, and the DPI user list
// fetched only while a station is there.
#include <cstring>
#include <filesystem>

#include "daemon.h"
#include "kids_fixture.h"
#include "state.h"

namespace {

TEST(MacBytes, SixBytesWhateverTheLetterCaseNothingFromAnotherForm)
{
    const uint8_t want[6] = {0x3c, 0x22, 0xfb, 0x1a, 0x20, 0xff};
    for (const char *mac : {"3c:22:fb:1a:20:ff", "3C:22:FB:1A:20:FF", "3c:22:Fb:1A:20:fF"}) {
        uint8_t got[6] = {};
        ASSERT_TRUE(mac_bytes_of(got, mac)) << mac;
        EXPECT_EQ(memcmp(got, want, 6), 0) << mac;
    }
    for (const char *bad : {"", "3c:22:fb:1a:20:f", "3c:22:fb:1a:20:ff ", "3c-22-fb-1a-20-ff",
                            "3c:22:fb:1a:20:fg", "3c:22:fb:1a:20:ff:00", "../3c:22:fb:1a:20"}) {
        uint8_t got[6] = {7, 7, 7, 7, 7, 7};
        EXPECT_FALSE(mac_bytes_of(got, bad)) << bad;
        EXPECT_EQ(got[0], 7) << bad;
    }
}

// The record holds the bytes of the MAC it is given; a text that is no MAC
// matches no station (and is no record of the state file).
TEST(MacBytes, RecordTakesTheBytesWhereItsMacIsSet)
{
    clear_client_table();
    const uint8_t a[6] = {0x3c, 0x22, 0xfb, 0x10, 0x20, 0x31};
    const uint8_t zero[6] = {};
    EXPECT_EQ(find_station(zero), -1);  // free slots match nothing
    client_table[3].free = 0;
    set_client_mac(client_table[3], "3c:22:fb:10:20:3");
    EXPECT_EQ(find_station(a), -1);
    set_client_mac(client_table[3], "3C:22:FB:10:20:31");
    EXPECT_EQ(find_station(a), 3);
    client_table[3] = ClientRecord{};
    client_table[3].free = 1;
    EXPECT_EQ(find_station(a), -1);
    clear_client_table();
}

class ScanBytes : public SimRoot {
protected:
    void SetUp() override
    {
        SimRoot::SetUp();
        (void)!system(("mkdir -p '" + root_ + "/sim/dpi'").c_str());
        spew(root_ + "/sim/dpi/users", "3c:22:fb:10:20:31 5 1 0 0 0 0 tablet\n");
        spew(dir_ + "/bwdpi.devdb.db", "5,1,0,0,0,0,\"v\",\"o\",\"c\",\"m\",\"Tablet\",\"x\"\n");
        setenv("SHN_HOME_DIR", dir_.c_str(), 1);
        setenv("SIM_REQUEST_LOG", (root_ + "/requests").c_str(), 1);
    }
    void TearDown() override
    {
        unsetenv("SIM_REQUEST_LOG");
        unsetenv("SHN_HOME_DIR");
        SimRoot::TearDown();
    }
    void stations(const char *ifc, const std::string &lines)
    {
        spew(root_ + "/sim/wifi/" + ifc + "/stations", lines);
    }
    // The user list requests made since the last call.
    int user_list_requests()
    {
        std::string log = slurp(root_ + "/requests");
        spew(root_ + "/requests", "");
        int n = 0;
        for (size_t at = 0; (at = log.find("0xC040BF02\n", at)) != std::string::npos; at++)
            n++;
        return n;
    }
};

// A conf file of a MAC in capitals is the client of the station's
// address; one whose MAC is not well-formed is no client at all, and the
// station gets a default conf file of its own.
TEST_F(ScanBytes, StationFindsItsClientWhateverTheCaseOfItsConfFile)
{
    const char upper[] = "3C:22:FB:10:20:31", lower[] = "3c:22:fb:10:20:31";
    spew(dir_ + "/" + upper + ".conf", "MAC=" + std::string(upper) + "\nID=-1\nMachineName=Tom\n"
                                           "TimerOn=0\nScheduleOn=0\nSetTime=0:00\n"
                                           "Schedule0=1\nSchedule1=1\nSchedule2=1\nSchedule3=1\n"
                                           "Schedule4=1\nSchedule5=1\nSchedule6=1\nValid=1\n");
    spew(dir_ + "/a4:83:e7:5b:0c:0.conf", "MAC=a4:83:e7:5b:0c:0\nID=-1\n");
    scan_conf_files();
    ASSERT_EQ(find_client(lower), 0);
    EXPECT_EQ(client_table[1].free, 1);
    stations("ra0", std::string(lower) + " -50 10\na4:83:e7:5b:0c:00 -50 10\n");
    int connected[MAX_CLIENTS];
    scan_stations(connected, mono_seconds());
    EXPECT_EQ(connected[0], 1);
    EXPECT_STREQ(client_table[0].type, "Tablet");
    EXPECT_STREQ(client_table[0].host, "tablet");
    EXPECT_STREQ(client_table[0].name, "Tom");
    // The other station: a new client of its own, under its own MAC.
    int b = find_client("a4:83:e7:5b:0c:00");
    ASSERT_EQ(b, 1);
    EXPECT_EQ(connected[b], 0);
    EXPECT_TRUE(std::filesystem::exists(conf("a4:83:e7:5b:0c:00")));
    scan_stations(connected, mono_seconds());
    EXPECT_EQ(connected[0], 1);
    EXPECT_EQ(connected[b], 1);
}

// The user list only names associated stations: no station, no request.
TEST_F(ScanBytes, UserListFetchedOnlyWhileAStationIsThere)
{
    write_default_conf_file("3c:22:fb:10:20:31");
    load_conf_file(conf("3c:22:fb:10:20:31").c_str());
    int connected[MAX_CLIENTS];
    scan_stations(connected, mono_seconds());
    EXPECT_EQ(user_list_requests(), 0);
    EXPECT_STREQ(client_table[0].type, "");
    stations("rai0", "3c:22:fb:10:20:31 -50 10\n");
    scan_stations(connected, mono_seconds());
    EXPECT_EQ(user_list_requests(), 1);
    EXPECT_EQ(connected[0], 1);
    EXPECT_STREQ(client_table[0].type, "Tablet");
    // Gone again: the names stay as the last pass left them.
    stations("rai0", "");
    scan_stations(connected, mono_seconds());
    EXPECT_EQ(user_list_requests(), 0);
    EXPECT_EQ(connected[0], 0);
    EXPECT_STREQ(client_table[0].type, "Tablet");
}

}  // namespace
