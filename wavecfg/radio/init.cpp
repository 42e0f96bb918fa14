// wavecfg init: per radio, WPS configuration mode and the 802.1X
// authenticator in line with the settings block.
// wavecfg default: both radios' settings blocks cleared by ralink_init, under
// the settings lock.
#include <cstdlib>
#include <cstring>

#include "commands.h"
#include "libutils.h"
#include "nvram/nvram_env.h"
#include "nvram/settings_lock.h"
#include "radio/init.h"
#include "uci/uci_read.h"
#include "util.h"

namespace {

struct InitRadio {
    int radio;           // also N of the UCI section qcawifi.wlanN
    const char *daemon;  // the radio's 802.1X authenticator
};

constexpr InitRadio INIT_RADIOS[] = {
    {0, "rt2860apd"},
    {1, "rtinicapd"},
};

// WPS configuration mode set when the block's WPS switch is on.
constexpr int WSC_CONF_MODE_ON = 7;

// AuthMode fields that need the authenticator.
constexpr const char *AUTH_8021X[] = {"WPA", "WPA2", "WPA1WPA2"};

constexpr int FIELD_MAX = 128;  // field buffer of get_nth_value()

bool auth_needs_daemon(const char *field)
{
    for (const char *mode : AUTH_8021X)
        if (strcmp(field, mode) == 0)
            return true;
    return false;
}

void set_wsc_conf_mode(const InitRadio &r, int wsc)
{
    char prefix[IFPREFIX_MAX + 1];
    size_t len = copy_text(prefix, uci_read("uci get qcawifi.wlan%d.ifprename", r.radio),
                           sizeof prefix);

    // The prefix goes into shell command lines: anything that is not a plain
    // interface name could change what they do, so no iwpriv then.
    if (len > IFPREFIX_MAX || !ifprefix_ok(prefix))
        return;
    do_system("iwpriv %s0 set WscConfMode=0", prefix);
    if (wsc > 0)
        do_system("iwpriv %s0 set WscConfMode=%d", prefix, WSC_CONF_MODE_ON);
}

void init_radio(const InitRadio &r)
{
    nvram_init(r.radio);
    int wsc = dec(nvram_bufget(r.radio, "WscModeOption"));
    set_wsc_conf_mode(r, wsc);

    update_flash_8021x(r.radio);

    const char *auth_modes = nvram_bufget(r.radio, "AuthMode");
    const char *ieee8021x = nvram_bufget(r.radio, "IEEE8021X");
    int n = dec(nvram_bufget(r.radio, "BssidNum"));

    do_system("killall %s", r.daemon);
    if (needs_daemon(auth_modes, ieee8021x, n))
        do_system("%s", r.daemon);

    nvram_close(r.radio);
}

}  // namespace

bool needs_daemon(const char *auth_modes, const char *ieee8021x, int n)
{
    char field[FIELD_MAX];
    // BssidNum comes from the block and may be anything: past the last field
    // of both lists no SSID can need the daemon, so the walk ends there.
    for (int i = 0; i < n; i++) {
        bool auth = get_nth_value(i, auth_modes, ';', field, FIELD_MAX) != -1;
        if (auth && auth_needs_daemon(field))
            return true;
        bool dot1x = get_nth_value(i, ieee8021x, ';', field, FIELD_MAX) != -1;
        if (dot1x && strcmp(field, "1") == 0)
            return true;
        if (!auth && !dot1x)
            break;
    }
    return false;
}

bool ifprefix_ok(const char *prefix)
{
    return ifname_ok(prefix, IFPREFIX_MAX);
}

int cmd_init(int, char **)
{
    for (const InitRadio &r : INIT_RADIOS)
        init_radio(r);
    return 0;
}

int cmd_default(int, char **)
{
    // ralink_init clears the blocks outside this process: under the settings
    // lock, so that a wavecfg run changing them at the same time ends
    // before the clear or starts after it, never half on each side.
    settings_lock_hold();
    // Results are of no use here: ralink_init reports nothing we act on.
    int rc = system("ralink_init clear 2860");
    rc = system("ralink_init clear rtdev");
    (void)rc;
    return 0;
}
