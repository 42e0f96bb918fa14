// wps: Wi-Fi Protected Setup control.
//   wavecfg wps <2_4G|5G> <sub-command> [argument]
// Push button here, the WPS switch and the device UUID too; the PIN method
// and the outcome of an exchange are in wlan_wps.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "cmdtable.h"
#include "commands.h"
#include "libutils.h"
#include "nvram/nvram_env.h"
#include "uci/radio_ifname.h"
#include "uci/uci_read.h"
#include "util.h"
#include "wps/wlan_wps.h"

namespace {

bool is_radio(int r) { return r == 0 || r == 1; }

// ------------------------------------------------------------- pbc_start

constexpr const char *kApPbc[] = {
    "WscConfMode=7",
    "WscConfStatus=2",
    "WscMode=2",  // push button
    "WscGetConf=1",
};

// Client off, set up for WPS, on again, then the exchange starts.
constexpr const char *kClientPbc[] = {
    "ApCliEnable=0",
    "WscConfMode=1",
    "WscMode=2",
    "ApCliEnable=1",
    "ApCliWscSsid=KESTRA",
    "WscGetConf=1",
};

constexpr const char *kClientTrace[] = {
    "wps_apcli_pbc_start : 2.4G APClient\n",
    "wps_apcli_pbc_start : 5G APClient\n",
};

constexpr size_t MODE_MAX = 63;

void ap_pbc(const RadioIfname &ifname)
{
    for (const char *setting : kApPbc)
        do_system("iwpriv %s set %s", ifname.text, setting);
}

void client_pbc(const RadioIfname &ifname)
{
    do_system("ifconfig %s up", ifname.text);
    for (const char *setting : kClientPbc)
        do_system("iwpriv %s set %s", ifname.text, setting);
}

bool wps_switched_off(int radio)
{
    return strcmp(nvram_bufget(radio, "WscModeOption"), "0") == 0;
}

void ap_mode_pbc(int radio)
{
    if (!is_radio(radio)) {
        console_write("wps_ap_pbc_start : 2.4G and 5G WPS\n");
        ap_pbc(radio_ifname(0, "vap0_ifname"));
        ap_pbc(radio_ifname(1, "vap0_ifname"));
        wps_start_signal(-1);
        return;
    }
    bool off = wps_switched_off(radio);
    RadioIfname ifname = radio_ifname(radio, "vap0_ifname");
    if (off) {
        console_write("The PBC button is pressed but WPS is disabled now.");
        return;
    }
    ap_pbc(ifname);
    wps_start_signal(radio);
}

void client_mode_pbc(int radio)
{
    system("/sbin/mtk_led wps blink");
    if (!is_radio(radio)) {
        console_write("wps_apcli_pbc_start : DBDC APClient\n");
        RadioIfname a = radio_ifname(0, "sta_ifname");
        RadioIfname b = radio_ifname(1, "sta_ifname");
        do_system("ifconfig %s up", a.text);
        do_system("ifconfig %s up", b.text);
        do_system("iwpriv %s set ApCliEnable=1", a.text);
        do_system("iwpriv %s set ApCliEnable=1", b.text);
        do_system("iwpriv %s set ConWpsApCliMode=0", a.text);
        do_system("iwpriv %s set ConWpsApcliPreferIface=1", a.text);
        do_system("iwpriv %s set WscConfMode=5", a.text);
        do_system("iwpriv %s set WscConfMode=5", b.text);
        wps_start_signal(-1);
        return;
    }
    if (wps_switched_off(radio)) {
        console_write("The PBC button is pressed but WPS is disabled now.\n");
        return;
    }
    RadioIfname ifname = radio_ifname(radio, "sta_ifname");
    console_write(kClientTrace[radio]);
    client_pbc(ifname);
    wps_start_signal(radio);
}

// Repeater and range extender join the upstream network by WPS on their
// client interface; every other operation mode serves WPS as access point.
int wps_pbc_start(int, char **argv)
{
    char mode[MODE_MAX + 1];
    copy_text(mode, uci_read("uci get tavro.system.rt_mode 2>/dev/null"), sizeof mode);
    int radio = check_nvram_id(argv[0]);
    if (strcmp(mode, "repeater") == 0 || strcmp(mode, "extension") == 0)
        client_mode_pbc(radio);
    else
        ap_mode_pbc(radio);
    return 0;
}

// ---------------------------------------------------------- wps_disabled

struct WpsKey {
    const char *name;
    const char *value;  // null: the wps_pin option
};

constexpr WpsKey kWpsOn[] = {
    {"WscModeOption", "7"},
    {"WscConfigured", "1"},
    {"WscConfMode", "7"},
    {"WscConfStatus", "2"},
    {"WscVendorPinCode", nullptr},
};

constexpr WpsKey kWpsOff[] = {
    {"WscModeOption", "0"},
    {"WscConfMode", ""},
    {"WscConfStatus", ""},
    {"WscConfMethods", ""},
};

// WPS runs only when wanted and the first SSID is on, named, visible and
// secured in a way WPS allows (no WEP, no WPA-only PSK).
int wps_disabled(int, char **argv)
{
    int radio = check_nvram_id(argv[0]);
    if (!is_radio(radio))
        return 0;
    bool hidden = strcmp(nvram_bufget(radio, "HideSSID"), "1") == 0;
    bool vap_off = strcmp(uci_read("uci get qcawifi.wlan%d.vap0_enable 2>/dev/null", radio), "0") == 0;
    bool no_ssid = *uci_read("uci get qcawifi.wlan%d.vap0_ssid 2>/dev/null", radio) == '\0';
    const char *security = uci_read("uci get qcawifi.wlan%d.vap0_security 2>/dev/null", radio);
    bool bad_security = strncmp(security, "wep", 3) == 0 || strcmp(security, "wpa_psk") == 0;
    char *pin = strdup(uci_read("uci get qcawifi.wlan%d.wps_pin 2>/dev/null", radio));
    bool wanted = dec(uci_read("uci get qcawifi.wlan%d.wps_enable 2>/dev/null", radio)) != 0;

    bool allowed = wanted && !no_ssid && !hidden && !vap_off && !bad_security;
    if (allowed) {
        for (const WpsKey &k : kWpsOn)
            nvram_bufset(radio, k.name, k.value ? k.value : pin ? pin : "");
    } else {
        for (const WpsKey &k : kWpsOff)
            nvram_bufset(radio, k.name, k.value);
    }
    nvram_commit(radio);
    free_all(1, pin);
    return 0;
}

// ------------------------------------------------------------------ uuid

constexpr size_t MAC_TEXT_MAX = 17;

// Version-1 layout with fixed time fields; the node is the MAC address.
// Stored, not committed.
int wps_uuid(int argc, char **argv)
{
    if (argc < 3) {
        console_write("please enter mac address\n");
        console_write("ex:\n");
        console_write("./wavecfg wps 2_4G uuid 00:11:22:33:44:55\n");
        return 0;
    }
    char text[MAC_TEXT_MAX + 1];
    copy_text(text, argv[2], sizeof text);
    unsigned m[6] = {};  // bytes the text does not give are 0
    sscanf(text, "%2x:%2x:%2x:%2x:%2x:%2x", &m[0], &m[1], &m[2], &m[3], &m[4], &m[5]);
    int radio = check_nvram_id(argv[0]);

    char str1[40], e1[40];
    snprintf(str1, sizeof str1, "%08x-%04x-%04x-%02x%02x-%02x%02x%02x%02x%02x%02x", 0xbc329e00u,
             0x1dd8u, 0x11b2u, 0x86u, 0x01u, m[0], m[1], m[2], m[3], m[4], m[5]);
    snprintf(e1, sizeof e1, "%08x%04x%04x%02x%02x%02x%02x%02x%02x%02x%02x", 0xbc329e00u, 0x1dd8u,
             0x11b2u, 0x86u, 0x01u, m[0], m[1], m[2], m[3], m[4], m[5]);
    nvram_bufset(radio, "WSC_UUID_Str1", str1);
    nvram_bufset(radio, "WSC_UUID_E1", e1);
    return 0;
}

// The PIN and the result read the interface of a band, the UUID only its
// argument.
constexpr CommandEntry kWpsCommands[] = {
    {"wps_disabled", "enabled/disabled wps function", wps_disabled, UciUse::reads},
    {"pbc_start", "start wps pbc", wps_pbc_start, UciUse::reads},
    {"pin_start", "start wps pin", wps_pin_start, UciUse::reads},
    {"get_pincode", "start wps pin", wps_get_pincode, UciUse::for_band},
    {"wps_restult", "start wps status", wps_result, UciUse::for_band},
    {"uuid", "generate uuid for wireless", wps_uuid, UciUse::none},
    {nullptr, nullptr, nullptr},
};

constexpr CommandFamily kWps{
    .rows = kWpsCommands,
    .min_tokens = 3,
    .help_token = 1,
    .match_token = 2,
    .hint = "please input 2_4G or 5G\n",
};

}  // namespace

int cmd_wps(int argc, char **argv) { return dispatch_family(kWps, argc, argv); }
