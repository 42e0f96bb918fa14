// Radio-wide pass of wavecfg qcawifi: regulatory domain, wireless mode,
// channel, widths, rates, HT/VHT features, fixed WMM and timing defaults,
// addresses. Keys are written in the order the steps run; the UCI reads are
// interleaved with the writes exactly where each value is needed.
#include <cstring>

#include "nvram/nvram_env.h"
#include "radio/qcawifi_map.h"
#include "radio/qcawifi_passes.h"
#include "uci/uci_read.h"
#include "util.h"

namespace qcawifi {

namespace {

void put(int r, const char *key, const char *value) { nvram_bufset(r, key, value); }

// The values read up front; each is read once and outlives later reads.
struct RadioOptions {
    char mode[MODE_MAX + 1];
    char channel[MODE_MAX + 1];
    char protection[MODE_MAX + 1];
    char rate[MODE_MAX + 1];
};

void read_option(char *dst, size_t size, int r, const char *option)
{
    copy_text(dst, uci_read("uci get qcawifi.wlan%d.%s 2>/dev/null", r, option), size);
}

void write_domain(int r)
{
    const DomainRow &d = domain_for(uci_read("uci get tavro.system.wlan0_domain 2>/dev/null"));
    put(r, "CountryRegion", d.country_region);
    put(r, "CountryRegionABand", d.country_region_aband);
    put(r, "CountryCode", d.country_code);
    put(r, "RDRegion", d.rd_region);
    put(r, "E2pAccessMode", "2");
}

void write_wireless_mode(int r, const char *mode)
{
    for (const ModeRow &row : WIRELESS_MODES) {
        if (strcmp(row.mode, mode) != 0)
            continue;
        bool ht = strncmp(mode, HT_MODE_PREFIX, strlen(HT_MODE_PREFIX)) == 0;
        put(r, "WirelessMode", ht ? HT_WIRELESS_MODE[r] : row.wireless_mode);
    }
}

void write_channel(int r, const char *channel)
{
    if (strcmp(channel, "auto") == 0) {
        put(r, "AutoChannelSelect", "1");
        put(r, "Channel", "0");
        put(r, "AutoChannelSkipList", "12;13");
    } else {
        put(r, "AutoChannelSelect", "0");
        put(r, "Channel", channel);
    }
}

// FixedTxMode and HT_MCS. A gRate that names no row of the group's tables
// leaves HT_MCS as it was.
void write_rate(int r, ModeGroup group, const char *rate)
{
    const char *value = nullptr;
    const char *tx_mode = "HT";
    if (group == ModeGroup::Legacy) {
        if (strcmp(rate, "auto") == 0)
            value = LEGACY_AUTO_RATE;
        tx_mode = "OFDM";
        if (const char *v = find_rate(CCK_RATES, rate)) {
            value = v;
            tx_mode = "CCK";
        }
        if (const char *v = find_rate(OFDM_RATES, rate)) {
            value = v;
            tx_mode = "OFDM";
        }
    } else {
        value = group == ModeGroup::Ht ? find_rate(HT_RATES, rate) : find_rate(VHT_RATES, rate);
    }
    put(r, "FixedTxMode", tx_mode);
    if (value != nullptr)
        put(r, "HT_MCS", value);
}

// HT keys. Leaves in sgi_flag the short guard interval flag that the VHT
// keys use: the first character of short_gi, empty when short_gi is.
void write_ht(int r, const char *ht_bw, char (&sgi_flag)[2])
{
    put(r, "HT_OpMode", "0");
    put(r, "HT_BW", ht_bw);
    const char *short_gi = uci_read("uci get qcawifi.wlan%d.short_gi 2>/dev/null", r);
    sgi_flag[0] = short_gi[0];
    sgi_flag[1] = '\0';
    put(r, "HT_GI", short_gi);
    put(r, "HT_RDG", "1");
    put(r, "HT_AMSDU", uci_read("uci get qcawifi.wlan%d.enable_ampdu 2>/dev/null", r));
    put(r, "HT_EXTCHA", "1");
    bool no_coex =
        strcmp(uci_read("uci get qcawifi.wlan%d.disablecoext 2>/dev/null", r), "1") == 0;
    put(r, "HT_BSSCoexistence", no_coex ? "0" : "1");
    put(r, "HT_STBC", "1");
    put(r, "HT_LDPC", "1");
    put(r, "HT_AutoBA", "1");
    put(r, "HT_BADecline", "0");
    put(r, "HT_DisallowTKIP", "1");
}

void write_vht(int r, const char *vht_bw, const char *sgi_flag)
{
    put(r, "VHT_BW", vht_bw);
    put(r, "VHT_Sec80_Channel", "0");
    put(r, "VHT_STBC", "1");
    put(r, "VHT_SGI", sgi_flag);
    put(r, "VHT_BW_SIGNAL", "0");
    put(r, "VHT_LDPC", "1");
    bool mu_mimo =
        strcmp(uci_read("uci get qcawifi.wlan%d.sta_mu_mimo 2>/dev/null", r), "enable") == 0;
    put(r, "ETxBfEnCond", mu_mimo ? "1" : "0");
    put(r, "MUTxRxEnable", mu_mimo ? "1" : "0");
}

void write_streams(int r)
{
    // 256-QAM on 2.4 GHz is off only for WDS; the 5 GHz radio always has it.
    const char *wds = uci_read("uci get qcawifi.wlan%d.wds_enable 2>/dev/null", r);
    put(r, "G_BAND_256QAM", r == 0 && wds[0] == '1' ? "0" : "1");

    char tx[ANTENNA_MAX + 1];
    char rx[ANTENNA_MAX + 1];
    read_option(tx, sizeof tx, r, "txantenna");
    read_option(rx, sizeof rx, r, "rxantenna");
    put(r, "HT_TxStream", tx);
    put(r, "HT_RxStream", rx);
}

void write_addresses(int r)
{
    put(r, "own_ip_addr", uci_read("uci get network.lan.ipaddr 2>/dev/null"));
    const char *bridge = uci_read("uci get tavro.lan.lan_bridge 2>/dev/null");
    put(r, "EAPifname", bridge);
    put(r, "PreAuthifname", bridge);
    put(r, "PMFMFPC", "0");
}

}  // namespace

void radio_pass(int r)
{
    write_domain(r);

    RadioOptions o;
    read_option(o.mode, sizeof o.mode, r, "dot11_mode");
    read_option(o.channel, sizeof o.channel, r, "channel");
    read_option(o.protection, sizeof o.protection, r, "11n_protection");
    read_option(o.rate, sizeof o.rate, r, "gRate");

    write_wireless_mode(r, o.mode);
    write_channel(r, o.channel);

    const char *ht_bw;
    const char *vht_bw;
    channel_widths(r, o.protection, &ht_bw, &vht_bw);

    put(r, "BasicRate", basic_rate(o.mode));

    ModeGroup group = mode_group(o.mode);
    write_rate(r, group, o.rate);
    if (group != ModeGroup::Legacy) {
        char sgi_flag[2];
        write_ht(r, ht_bw, sgi_flag);
        if (group == ModeGroup::Vht)
            write_vht(r, vht_bw, sgi_flag);
    }

    write_streams(r);
    put_settings(r, RADIO_DEFAULTS);
    write_addresses(r);
    if (r == 0)
        put_settings(r, RADIO0_EXTRAS);
    put(r, "TxPreamble", uci_read("uci get qcawifi.wlan%d.short_preamble 2>/dev/null", r));
    put(r, "EDCCAEnable", "1");
}

}  // namespace qcawifi
