#include "wps/wlan_wps.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <linux/wireless.h>
#include <sys/socket.h>

#include "libutils.h"
#include "nvram/nvram_env.h"
#include "uci/radio_ifname.h"
#include "seam.h"
#include "util.h"

namespace {

// Error messages name this source file, as the module's messages do.
constexpr const char *kSourceName = __FILE_NAME__;

// The driver's PIN request, SIOCIWFIRSTPRIV + 0x0E.
constexpr unsigned long RT_PRIV_IOCTL_WSC_PIN = 0x8BEE;
constexpr uint16_t WSC_PIN_FLAGS = 0x0752;
constexpr uint32_t WSC_PIN_LARGEST = 99999999;

constexpr size_t PIN_DIGITS = 8;

struct RadioWps {
    const char *signal;  // WPS start signal to nvram_daemon
    const char *config;  // ralink_init make_wireless_config argument
};
constexpr RadioWps kRadioWps[] = {
    {"SIGXFSZ", "rt2860"},
    {"SIGWINCH", "rtdev"},
};
constexpr const char *kBothRadiosSignal = "SIGTTOU";

bool is_radio(int r) { return r == 0 || r == 1; }

// PIN exchange on the radio's access-point interface; the PIN is kept in its
// block. The PIN has been checked: digits only.
void serve_pin(int radio, const char *pin)
{
    RadioIfname ifname = radio_ifname(radio, "vap0_ifname");
    do_system("iwpriv %s set WscConfMode=7", ifname.text);
    do_system("iwpriv %s set WscMode=1", ifname.text);
    do_system("iwpriv %s set WscPinCode=%s", ifname.text, pin);
    do_system("iwpriv %s set WscGetConf=1", ifname.text);
    nvram_bufset(radio, "WscVendorPinCode", pin);
    nvram_commit(radio);
}

void rebuild_config(int radio)
{
    do_system("ralink_init make_wireless_config %s", kRadioWps[radio].config);
}

// Access-point interface of a radio; the empty name for any other band.
RadioIfname band_ap_ifname(const char *band)
{
    int radio = check_nvram_id(band);
    return is_radio(radio) ? radio_ifname(radio, "vap0_ifname") : RadioIfname{};
}

}  // namespace

bool wps_pin_valid(const char *pin)
{
    size_t len = strlen(pin);
    if (len > PIN_DIGITS)
        return false;
    for (size_t i = 0; i < len; ++i)
        if (pin[i] < '0' || pin[i] > '9')
            return false;
    // Digits d1..d8 from the right-aligned value: odd places weigh three.
    unsigned long value = len ? strtoul(pin, nullptr, 10) : 0;
    unsigned sum = 0;
    for (size_t place = PIN_DIGITS; place >= 1; --place, value /= 10)
        sum += static_cast<unsigned>(value % 10) * (place % 2 ? 3 : 1);
    return sum % 10 == 0;
}

void wps_start_signal(int radio)
{
    do_system("killall -%s nvram_daemon", is_radio(radio) ? kRadioWps[radio].signal : kBothRadiosSignal);
}

int wps_pin_start(int argc, char **argv)
{
    if (argc < 3) {
        console_write("please enter pin code\n");
        return 0;
    }
    int radio = check_nvram_id(argv[0]);
    const char *pin = argv[2];
    if (!wps_pin_valid(pin)) {
        console_printf("pin code error :%s\n", pin);
        return 0;
    }
    if (is_radio(radio)) {
        serve_pin(radio, pin);
        wps_start_signal(radio);
        rebuild_config(radio);
        return 0;
    }
    serve_pin(0, pin);
    system("sleep 2");
    serve_pin(1, pin);
    wps_start_signal(-1);
    rebuild_config(0);
    rebuild_config(1);
    return 0;
}

int wps_get_pincode(int, char **argv)
{
    RadioIfname ifname = band_ap_ifname(argv[0]);
    int32_t pin = 0;
    struct iwreq wrq;
    memset(&wrq, 0, sizeof wrq);
    copy_text(wrq.ifr_name, ifname.text, sizeof wrq.ifr_name);
    wrq.u.data.pointer = &pin;
    wrq.u.data.length = sizeof pin;
    wrq.u.data.flags = WSC_PIN_FLAGS;

    int fd = seam_socket(AF_INET, SOCK_DGRAM, 0);
    bool ok = seam_ioctl(fd, RT_PRIV_IOCTL_WSC_PIN, &wrq) != -1;
    if (!ok)
        console_printf("%s:%s:%d:ioctl error\n", kSourceName, "get_wifi_pin_code", WPS_PIN_IOCTL_ERROR_LINE);
    if (fd >= 0)
        seam_close(fd);
    // All eight digits: a PIN with leading zeros is typed as shown. An
    // answer that is no eight-digit PIN counts as none.
    if (ok && pin >= 0 && static_cast<uint32_t>(pin) <= WSC_PIN_LARGEST)
        printf("%08u", static_cast<unsigned>(pin));
    else
        fputs("0", stdout);
    fflush(stdout);
    return 0;
}

int wps_result(int, char **argv)
{
    RadioIfname ifname = band_ap_ifname(argv[0]);
    if (getWscStatus(ifname.text) == WSC_STATUS_COMPLETED)
        system("echo 1 >/var/tmp/wps_result");
    else
        system("echo 0 >/var/tmp/wps_result");
    return 0;
}
