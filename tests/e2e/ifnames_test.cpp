// Interface names from UCI on the command lines of wavecfg: a name that
// begins with '-' would be an option of the program it is given to
// (`ifconfig -a up`, `iwpriv --help set ...`). Such a name counts as a
// missing option, as one with shell characters does, in every command that
// puts an interface name on a command line.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "router.h"
#include "trace.h"
#include "wps_run.h"

namespace {

// vap0_ifname, sta_ifname and ifprename of the 2.4 GHz radio.
void set_dashed_names(const Router &r)
{
    r.uci_set({{"qcawifi.wlan0.vap0_ifname", "--help"},
               {"qcawifi.wlan0.sta_ifname", "-a"},
               {"qcawifi.wlan0.ifprename", "-i"}});
}

TEST(IfnamesFromUci, NamesThatBeginWithADashAreMissingOnes)
{
    struct Case {
        const char *what;
        std::string rt_mode;
        Lines args;
        Lines log;  // the stand-in joins its arguments by blanks: no name, none
    };
    const Case cases[] = {
        {"access-point push button", "router", {"wps", "2_4G", "pbc_start"},
         {"iwpriv set WscConfMode=7", "iwpriv set WscConfStatus=2", "iwpriv set WscMode=2",
          "iwpriv set WscGetConf=1", "killall -SIGXFSZ nvram_daemon"}},
        {"client push button", "repeater", {"wps", "2_4G", "pbc_start"},
         {"mtk_led wps blink", "ifconfig up", "iwpriv set ApCliEnable=0", "iwpriv set WscConfMode=1",
          "iwpriv set WscMode=2", "iwpriv set ApCliEnable=1", "iwpriv set ApCliWscSsid=KESTRA",
          "iwpriv set WscGetConf=1", "killall -SIGXFSZ nvram_daemon"}},
        {"PIN", "router", {"wps", "2_4G", "pin_start", "12345670"},
         {"iwpriv set WscConfMode=7", "iwpriv set WscMode=1", "iwpriv set WscPinCode=12345670",
          "iwpriv set WscGetConf=1", "killall -SIGXFSZ nvram_daemon",
          "ralink_init make_wireless_config rt2860"}},
        {"EEPROM MAC address", "router", {"mp", "macaddress", "2.4G", "00:11:22:33:44:55"}, {}},
        {"site survey", "router", {"apclient", "scan", "2_4G"},
         {"iwpriv set SiteSurvey=1", "iwpriv get_site_survey"}},
        // The station table of "--help" is asked for no more than its dump.
        {"station list", "router", {"stainfo", "2_4G"}, {}},
        // The 5 GHz radio keeps its prefix.
        {"init", "router", {"init"},
         {"killall rt2860apd", "iwpriv rai0 set WscConfMode=0", "killall rtinicapd"}},
    };
    Router r;
    set_dashed_names(r);
    r.set_block("2860", {{"WscModeOption", "7"}});
    r.write("sim/wifi/--help/stations", "3c:22:fb:10:20:31 -48 1\n");
    r.write("sim/wifi/--help/stainfo",
            "0 ra0 1 0 3C:22:FB:10:20:31 2 HTMIX -48/-50 BW40 SGI STBC 1 7 0 144/300\n");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        r.uci_set({{"tavro.system.rt_mode", c.rt_mode}});
        take_log(r);
        ::Run run = wavecfg(r, c.args);
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(take_log(r), c.log);
    }
}

// The section lookup of the WPS profile import greps the package for the
// client interface's name: "grep -a" would take it for an option.
TEST(IfnamesFromUci, SectionLookupGrepsForNoDashedName)
{
    Router r;
    set_dashed_names(r);
    auto procs = traced(r, {"wavecfg", "wps_profile", "apcli_2g"});
    if (!procs)
        GTEST_SKIP() << "strace cannot run inside the simulated router";
    Lines greps;
    for (const std::string &line : shell_lines(*procs))
        if (line.find("| grep ") != std::string::npos)
            greps.push_back(line);
    EXPECT_EQ(greps, Lines{"uci show qcawifi | grep apclii0 | awk -F'.' '{print $2}'"});
}

}  // namespace
