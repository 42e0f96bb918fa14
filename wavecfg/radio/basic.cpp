// wavecfg basic 2_4G|5G: SSID switches, names, hiding and isolation, and the
// radio's mode, channel and HT/VHT settings, from UCI `wireless` into the
// radio's settings block, then committed to flash.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

#include "commands.h"
#include "libutils.h"
#include "nvram/nvram_env.h"
#include "radio/quick.h"
#include "radio/settings.h"
#include "uci/uci_read.h"
#include "util.h"

namespace {

constexpr int SSID_COUNT = QUICK_SSID_COUNT;

// Maps a UCI hwmode text, matched exactly, to the WirelessMode value; any other hwmode gives an
// empty mode.
struct ModeRow {
    const char *hwmode;
    const char *wireless_mode;
};

// radio_step compares the chosen mode with these texts to decide whether HT keys, and also VHT
// keys, are written.
constexpr const char MODE_11N[] = "9";
constexpr const char MODE_11AC[] = "14";

constexpr ModeRow MODES[] = {
    {"11ng", MODE_11N},
    {"11ac", MODE_11AC},
};

// Matched by prefix of htmode, first matching row wins: "HT40+" gives HT_BW "1" and VHT_BW "0",
// "HT80" gives "1" and "1".
struct BandwidthRow {
    const char *prefix;  // of the htmode text
    const char *ht_bw;
    const char *vht_bw;
};

constexpr BandwidthRow BANDWIDTHS[] = {
    {"HT20", "0", "0"},
    {"HT40+", "1", "0"},
    {"HT40-", "1", "0"},
    {"HT80", "1", "1"},
};

// 5 GHz channels whose 40 MHz partner lies above them.
constexpr int EXTCHA_ABOVE[] = {36, 44, 52, 60, 100, 108, 116, 124, 132, 140};

// Written after the computed HT keys, and only when the mode is 11n or 11ac.
constexpr Setting HT_FIXED_TAIL[] = {
    {"HT_STBC", "1"},         {"HT_AMSDU", "0"},          {"HT_AutoBA", "1"},
    {"HT_BADecline", "0"},    {"HT_DisallowTKIP", "1"},   {"HT_BSSCoexistence", "0"},
    {"HT_LDPC", "0"},
};

// Written only for 11ac, after VHT_BW.
constexpr Setting VHT_FIXED_TAIL[] = {
    {"VHT_Sec80_Channel", "0"}, {"VHT_STBC", "1"},     {"VHT_SGI", "1"},
    {"VHT_BW_SIGNAL", "0"},     {"VHT_LDPC", "1"},
};

// Written for every mode, as the last step of radio_step.
constexpr Setting STREAMS[] = {
    {"G_BAND_256QAM", "1"},
    {"HT_TxStream", "4"},
    {"HT_RxStream", "4"},
};

const char *wireless_mode_of(const char *hwmode)
{
    for (const ModeRow &row : MODES)
        if (strcmp(hwmode, row.hwmode) == 0)
            return row.wireless_mode;
    return "";
}

// Null when no prefix matches; radio_step then writes an empty HT_BW and VHT_BW.
const BandwidthRow *bandwidth_of(const char *htmode)
{
    for (const BandwidthRow &row : BANDWIDTHS)
        if (strncmp(htmode, row.prefix, strlen(row.prefix)) == 0)
            return &row;
    return nullptr;
}

// Empty unless HT_BW is "1". Otherwise "1" when the channel is listed above, else "0": HT80 on 36
// gives "1", on 40 gives "0", and auto (channel 0) gives "0".
const char *extcha_of(const char *ht_bw, int channel)
{
    if (strcmp(ht_bw, "1") != 0)
        return "";
    for (int ch : EXTCHA_ABOVE)
        if (ch == channel)
            return "1";
    return "0";
}

// SSID count from the three `disabled` options, WiFiOff, and BssidNum with
// the /tmp/wlan_init marker when the count changed.
void ssid_count_step(int radio, const QuickSections &sec)
{
    bool on[SSID_COUNT];
    for (int i = 0; i < SSID_COUNT; i++)
        on[i] = dec(uci_read("uci get wireless.%s.disabled 2>/dev/null", sec.ssid[i])) == 0;

    int n = 0;
    // n is the highest-numbered SSID that is on, not how many are on: on = {1,0,1} gives 3,
    // {0,1,0} gives 2.
    for (int i = SSID_COUNT; i > 0; i--) {
        if (on[i - 1]) {
            n = i;
            break;
        }
    }
    // WiFiOff is "1" only when none of the SSIDs is on.
    nvram_bufset(radio, "WiFiOff", n == 0 ? "1" : "0");

    // The marker is written and BssidNum rewritten only when the count differs from what the block
    // holds.
    if (dec(nvram_bufget(radio, "BssidNum")) != n) {
        do_system("echo > /tmp/wlan_init");
        char count[12];
        snprintf(count, sizeof count, "%d", n);
        nvram_bufset(radio, "BssidNum", count);
    }
}

// SSID1..SSID3, HideSSID and NoForwarding.
void ssid_step(int radio, const QuickSections &sec)
{
    // Each SSID adds a digit and ';', and the last ';' becomes the terminator: three SSIDs give
    // e.g. "0;1;0" in six bytes.
    char hide[2 * SSID_COUNT];
    char isolate[2 * SSID_COUNT];

    for (int i = 0; i < SSID_COUNT; i++) {
        // Kept across the next two reads, whatever its length.
        char *name = strdup(uci_read("uci get wireless.%s.ssid 2>/dev/null", sec.ssid[i]));
        // Hidden, like isolate below, counts as set when its text holds a '1' anywhere.
        char h = strchr(uci_read("uci get wireless.%s.hidden 2>/dev/null", sec.ssid[i]), '1')
                     ? '1' : '0';
        char s = strchr(uci_read("uci get wireless.%s.isolate 2>/dev/null", sec.ssid[i]), '1')
                     ? '1' : '0';

        char key[8];
        snprintf(key, sizeof key, "SSID%d", i + 1);
        // A failed copy writes an empty name.
        nvram_bufset(radio, key, name ? name : "");
        free_all(1, name);

        hide[2 * i] = h;
        hide[2 * i + 1] = ';';
        isolate[2 * i] = s;
        isolate[2 * i + 1] = ';';
    }
    hide[2 * SSID_COUNT - 1] = '\0';
    isolate[2 * SSID_COUNT - 1] = '\0';
    nvram_bufset(radio, "HideSSID", hide);
    nvram_bufset(radio, "NoForwarding", isolate);
}

// WirelessMode, BasicRate, channel and the HT/VHT keys.
void radio_step(int radio, const QuickSections &sec)
{
    const char *mode = wireless_mode_of(uci_read("uci get wireless.%s.hwmode 2>/dev/null", sec.radio));
    // Copied because the htmode read below reuses the buffer that uci_read returns.
    char *channel_copy = strdup(uci_read("uci get wireless.%s.channel 2>/dev/null", sec.radio));
    const char *channel = channel_copy ? channel_copy : "";
    const BandwidthRow *bw =
        bandwidth_of(uci_read("uci get wireless.%s.htmode 2>/dev/null", sec.radio));
    const char *ht_bw = bw ? bw->ht_bw : "";
    const char *vht_bw = bw ? bw->vht_bw : "";

    nvram_bufset(radio, "WirelessMode", mode);
    nvram_bufset(radio, "BasicRate", "15");

    // Stays 0 for auto, so HT_EXTCHA then comes out "0" when HT_BW is "1".
    int channel_number = 0;
    if (strcmp(channel, "auto") == 0) {
        nvram_bufset(radio, "AutoChannelSelect", "1");
        nvram_bufset(radio, "Channel", "0");
    } else {
        nvram_bufset(radio, "AutoChannelSelect", "0");
        nvram_bufset(radio, "Channel", channel);
        // Only leading digits count: " 36" is no channel number.
        channel_number = channel[0] >= '0' && channel[0] <= '9' ? dec(channel) : 0;
    }

    // Both Channel and channel_number are set by now; channel points into freed memory below and
    // must not be read.
    free_all(1, channel_copy);

    sleep(1);

    nvram_bufset(radio, "FixedTxMode", "HT");

    // 11ac writes every 11n key as well, then the VHT ones.
    bool vht = strcmp(mode, MODE_11AC) == 0;
    if (vht || strcmp(mode, MODE_11N) == 0) {
        nvram_bufset(radio, "HT_OpMode", "0");
        nvram_bufset(radio, "HT_BW", ht_bw);
        nvram_bufset(radio, "HT_GI", "1");
        nvram_bufset(radio, "HT_MCS", "33");
        nvram_bufset(radio, "HT_RDG", "1");
        nvram_bufset(radio, "HT_EXTCHA", extcha_of(ht_bw, channel_number));
        put_settings(radio, HT_FIXED_TAIL);
        if (vht) {
            nvram_bufset(radio, "VHT_BW", vht_bw);
            put_settings(radio, VHT_FIXED_TAIL);
        }
    }

    put_settings(radio, STREAMS);
}

}  // namespace

// A null token or any text other than the two band names gives -1.
int quick_band_radio(const char *token)
{
    if (!token)
        return -1;
    if (strcmp(token, "2_4G") == 0)
        return getNvramIndex("2860");
    if (strcmp(token, "5G") == 0)
        return getNvramIndex("rtdev");
    return -1;
}

int quick_radio_or_hint(const char *token)
{
    int radio = quick_band_radio(token);
    // The upper bound keeps the QUICK_SECTIONS index in cmd_basic in range; both failures print
    // the band hint.
    if (radio < 0 || radio >= static_cast<int>(sizeof QUICK_SECTIONS / sizeof QUICK_SECTIONS[0])) {
        console_write(BAND_HINT);
        return -1;
    }
    return radio;
}

// Steps run in order (count, names, radio) and the block is committed once at the end; 0 is
// returned even when the band is rejected.
int cmd_basic(int argc, char **argv)
{
    int radio = quick_radio_or_hint(argc > 1 ? argv[1] : nullptr);
    if (radio < 0)
        return 0;

    const QuickSections &sec = QUICK_SECTIONS[radio];
    ssid_count_step(radio, sec);
    ssid_step(radio, sec);
    radio_step(radio, sec);
    nvram_commit(radio);
    return 0;
}
