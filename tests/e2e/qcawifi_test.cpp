// wavecfg qcawifi on the simulated router: the settings it leaves in memory
// and flash of both blocks, every device request in order, and the processes
// it starts.
//
// Expectations are written as the sequence of store operations the command
// must make (an `Expect` per radio). The device keeps a written name in place
// and appends a new one, so the expected image follows from the preloaded
// block and the sequence; the request log must equal the sequence exactly.
#include <algorithm>
#include <array>
#include <cstdlib>
#include <optional>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "router.h"
#include "trace.h"

namespace {

using Options = std::vector<std::pair<std::string, std::string>>;
using std::nullopt;
using std::optional;

// Path of the request log as the simulated device sees it inside the router. expect_result reads
// it back relative to the router root.
const char kRequests[] = "/tmp/qcawifi.requests";  // SIM_REQUEST_LOG inside the router

// ------------------------------------------------------------ configuration

std::string quoted(const std::string &v)
{
    // Wraps the value in single quotes and turns each embedded quote into '\'', so a'b becomes
    // 'a'\''b'. The hostile-values test checks that uci get returns such a value unchanged.
    std::string q = "'";
    for (char c : v)
        q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

struct Section {
    std::string type, name;
    Options options;
};

// Writes one "config TYPE 'NAME'" line per section, one quoted option line per pair in the given
// order, and a blank line after each section.
std::string uci_text(const std::vector<Section> &sections)
{
    std::string t;
    for (const auto &s : sections) {
        t += "config " + s.type + " '" + s.name + "'\n";
        for (const auto &[k, v] : s.options)
            t += "\toption " + k + " " + quoted(v) + "\n";
        t += "\n";
    }
    return t;
}

// The packages the command reads; an option left out is missing in UCI.
struct Config {
    Options wlan0, wlan1;
    // wlan0_domain "0x10" is the domain that RadioExpect's default row {"0", "10", "US", "FCC"}
    // belongs to.
    Options system = {{"rt_mode", "router"}, {"wlan0_domain", "0x10"}};
    Options lan = {{"lan_bridge", "br-lan"}};
    // ipaddr gives RadioExpect's default own_ip_addr, and lan_bridge above gives its default
    // bridge "br-lan".
    Options network_lan = {{"proto", "static"}, {"ipaddr", "192.168.1.1"}};
    // enable "1" is what count_pass callers match when they pass sku as true.
    Options sku = {{"enable", "1"}};
};

// Every package file is always written. A test drops an option by leaving it out of its Options,
// never by removing a file.
void install(const Router &r, const Config &c)
{
    r.write("etc/config/qcawifi",
            uci_text({{"wifi-radio", "wlan0", c.wlan0}, {"wifi-radio", "wlan1", c.wlan1}}));
    r.write("etc/config/tavro",
            uci_text({{"system", "system", c.system}, {"lan", "lan", c.lan}}));
    r.write("etc/config/network", uci_text({{"interface", "lan", c.network_lan}}));
    r.write("etc/config/mp", uci_text({{"sku", "sku", c.sku}}));
}

// --------------------------------------------------------------- expectation

Lines split(const std::string &text, char sep)
{
    // Keeps empty fields: "a;;b" gives {"a", "", "b"}, and "" gives {""}, a single empty field.
    // nth relies on this for a missing key.
    Lines out;
    size_t pos = 0;
    for (;;) {
        size_t end = text.find(sep, pos);
        out.push_back(text.substr(pos, end == std::string::npos ? std::string::npos : end - pos));
        if (end == std::string::npos)
            return out;
        pos = end + 1;
    }
}

// This is the inverse of split: join(split(t, ';'), ';') gives t back.
std::string join(const Lines &parts, char sep)
{
    std::string out;
    for (size_t i = 0; i < parts.size(); ++i)
        out += (i ? std::string(1, sep) : "") + parts[i];
    return out;
}

// The store operations one radio's run must make, and the block they leave.
class Expect {
public:
    // The image starts as the preloaded block, so keys the run never writes keep their old value
    // and position.
    explicit Expect(int index, Entries preload = {}) : index_(index), image_(std::move(preload))
    {
        log_.push_back("0x1002 " + std::to_string(index_));  // first use loads the block
    }

    // Logs a store, then overwrites the value in place if the key exists, or appends the key at
    // the end if it does not. This keeps the expected image in the device's key order.
    void set(const std::string &key, const std::string &value)
    {
        log_.push_back("0x1003 " + std::to_string(index_) + " " + key);
        for (auto &[n, v] : image_)
            if (n == key) {
                v = value;
                return;
            }
        image_.emplace_back(key, value);
    }
    // A read is logged but changes nothing in the image.
    void get(const std::string &key) { log_.push_back("0x1001 " + std::to_string(index_) + " " + key); }
    // set_nth_value_flash: element s replaced, missing elements before it empty.
    void nth(const std::string &key, size_t s, const std::string &value)
    {
        get(key);
        // Works on the current expected value. With EncrypType "X0;X1;X2;X3;X4", s = 0 and "TKIP",
        // the stored value becomes "TKIP;X1;X2;X3;X4". With AuthMode missing, s = 1 and "OPEN", it
        // becomes ";OPEN". Each call logs a read and then a store.
        Lines fields = split(value_of(key), ';');
        // resize pads with empty strings, which join turns into empty elements between separators.
        if (fields.size() <= s)
            fields.resize(s + 1);
        fields[s] = value;
        set(key, join(fields, ';'));
    }
    void commit() { log_.push_back("0x1004 " + std::to_string(index_)); }

    // A missing key and an empty value both give "", and eap_slot's interface-name check treats
    // them alike.
    std::string value_of(const std::string &key) const
    {
        for (const auto &[n, v] : image_)
            if (n == key)
                return v;
        return "";
    }
    const Entries &image() const { return image_; }
    const Lines &log() const { return log_; }

private:
    // 0 stands for block 2860 and 1 for rtdev in expect_result.
    int index_;
    Entries image_;
    Lines log_;
};

// SSID count pass. `bssid`: the BssidNum written, nullopt when it is kept.
void count_pass(Expect &e, int enabled, optional<std::string> bssid, bool sku)
{
    // Called with the number of enabled VAPs; WiFiOff is "1" only when that number is 0.
    e.set("WiFiOff", enabled == 0 ? "1" : "0");
    e.get("BssidNum");
    // NoVapEnabled stores "2" with no VAP on, so "0" is written. EnabledVapsAndUntouchedKeys
    // stores "2" with two VAPs on and passes nullopt, which leaves only the read.
    if (bssid)
        e.set("BssidNum", *bssid);
    // SKUenable and BFBACKOFFenable both follow the same flag.
    e.set("SKUenable", sku ? "1" : "0");
    e.set("BFBACKOFFenable", sku ? "1" : "0");
}

// What the radio-wide pass must write; the defaults are those of a radio
// section without any radio option, domain "0x10" and the sample addresses.
struct RadioExpect {
    // Listed in the order radio_pass writes them: CountryRegion, CountryRegionABand, CountryCode,
    // RDRegion.
    std::array<std::string, 4> domain = {"0", "10", "US", "FCC"};
    // An empty list means no WirelessMode store, so a preloaded value stays. The two equal entries
    // in the ca row expect the same store twice.
    Lines wireless_mode = {};                 // one write per matching row
    // The default "" expects AutoChannelSelect "0" and an empty Channel, as for a section without
    // a channel option.
    optional<std::string> channel = "";       // nullopt: automatic channel
    std::string basic_rate = "15";
    std::string tx_mode = "HT";
    optional<std::string> mcs = nullopt;      // nullopt: HT_MCS kept
    // Selects which key groups radio_pass writes: 'L' writes neither, 'H' the HT keys, 'V' both
    // the HT and the VHT keys.
    char group = 'V';                         // 'L'egacy, 'H'T, 'V'HT
    std::string ht_bw = "0", ht_gi = "", amsdu = "", coex = "1";
    std::string vht_bw = "0", sgi = "", mu = "0";
    std::string qam = "1", tx = "", rx = "";
    std::string ip = "192.168.1.1", bridge = "br-lan", preamble = "";
};

// These are stored, in this order, on every radio pass, whatever the configuration holds.
const Options kFixedDefaults = {
    {"TxRate", "0"},           {"FragThreshold", "2346"}, {"TxBurst", "1"},
    {"PktAggregate", "1"},     {"ShortSlot", "1"},        {"HT_MpduDensity", "5"},
    {"HT_BAWinSize", "64"},    {"HT_PROTECT", "1"},       {"CSPeriod", "6"},
    {"HT_HTC", "1"},           {"WmmCapable", "1"},       {"APAifsn", "3;7;1;1"},
    {"APCwmin", "4;4;3;2"},    {"APCwmax", "6;10;4;3"},   {"APTxop", "0;0;94;47"},
    {"APACM", "0;0;0;0"},      {"BSSAifsn", "3;7;2;2"},   {"BSSCwmin", "4;4;3;2"},
    {"BSSCwmax", "10;10;4;3"}, {"BSSTxop", "0;0;94;47"},  {"BSSACM", "0;0;0;0"},
    {"AckPolicy", "0;0;0;0"},  {"APSDCapable", "0"},      {"DLSCapable", "0"},
};

// The store order here is the order the request log must show, since expect_result compares the
// logs line by line.
void radio_pass(Expect &e, int radio, const RadioExpect &x)
{
    e.set("CountryRegion", x.domain[0]);
    e.set("CountryRegionABand", x.domain[1]);
    e.set("CountryCode", x.domain[2]);
    e.set("RDRegion", x.domain[3]);
    e.set("E2pAccessMode", "2");
    for (const auto &m : x.wireless_mode)
        e.set("WirelessMode", m);
    // Only the automatic branch writes AutoChannelSkipList, so a fixed channel leaves a preloaded
    // "1;2" in place.
    if (x.channel) {
        e.set("AutoChannelSelect", "0");
        e.set("Channel", *x.channel);
    } else {
        e.set("AutoChannelSelect", "1");
        e.set("Channel", "0");
        e.set("AutoChannelSkipList", "12;13");
    }
    e.set("BasicRate", x.basic_rate);
    e.set("FixedTxMode", x.tx_mode);
    // Without mcs there is no HT_MCS store, so a preloaded "old" stays.
    if (x.mcs)
        e.set("HT_MCS", *x.mcs);
    if (x.group != 'L') {
        for (const auto &[k, v] : Options{{"HT_OpMode", "0"}, {"HT_BW", x.ht_bw}, {"HT_GI", x.ht_gi},
                                          {"HT_RDG", "1"}, {"HT_AMSDU", x.amsdu}, {"HT_EXTCHA", "1"},
                                          {"HT_BSSCoexistence", x.coex}, {"HT_STBC", "1"},
                                          {"HT_LDPC", "1"}, {"HT_AutoBA", "1"},
                                          {"HT_BADecline", "0"}, {"HT_DisallowTKIP", "1"}})
            e.set(k, v);
    }
    if (x.group == 'V') {
        for (const auto &[k, v] : Options{{"VHT_BW", x.vht_bw}, {"VHT_Sec80_Channel", "0"},
                                          {"VHT_STBC", "1"}, {"VHT_SGI", x.sgi},
                                          {"VHT_BW_SIGNAL", "0"}, {"VHT_LDPC", "1"},
                                          {"ETxBfEnCond", x.mu}, {"MUTxRxEnable", x.mu}})
            e.set(k, v);
    }
    e.set("G_BAND_256QAM", x.qam);
    e.set("HT_TxStream", x.tx);
    e.set("HT_RxStream", x.rx);
    for (const auto &[k, v] : kFixedDefaults)
        e.set(k, v);
    e.set("own_ip_addr", x.ip);
    e.set("EAPifname", x.bridge);
    e.set("PreAuthifname", x.bridge);
    e.set("PMFMFPC", "0");
    // Radio 0 writes VHT_SGI again here. With group 'V' the image then holds "1" whatever x.sgi
    // was, while both stores stay in the log.
    if (radio == 0) {
        e.set("VHT_SGI", "1");
        e.set("VOW_Airtime_Fairness_En", "1");
        e.set("RED_Enable", "1");
        e.set("CP_SUPPORT", "2");
    }
    e.set("TxPreamble", x.preamble);
    e.set("EDCCAEnable", "1");
}

// One enabled VAP of the SSID pass; the lists as they stand after it.
void ssid(Expect &e, int k, const std::string &name, const std::string &hide,
          const std::string &isolate)
{
    // k counts enabled VAPs from 1, not VAP indices: in EnabledVapsAndUntouchedKeys, VAP 1 gives
    // SSID1 and VAP 3 gives SSID2. hide and isolate are the whole lists as they stand after this
    // VAP, e.g. "1;0" for the second.
    e.set("SSID" + std::to_string(k), name);
    e.set("HideSSID", hide);
    e.set("NoForwarding", isolate);
    e.set("NoForwardingBTNBSSID", isolate);
}

// Sets element s of Key1Type through Key4Type, in that order, each as a read and a store.
void reset_key_types(Expect &e, size_t s)
{
    for (int k = 1; k <= 4; ++k)
        e.nth("Key" + std::to_string(k) + "Type", s, "0");
}

// The slot of an enabled VAP that has neither WPA nor WEP security.
void open_slot(Expect &e, size_t s)
{
    e.nth("AuthMode", s, "OPEN");
    e.nth("EncrypType", s, "NONE");
    e.nth("DefaultKeyID", s, "2");
    reset_key_types(e, s);
}

// Without a cipher the EncrypType element is not touched: in EnabledVapsAndUntouchedKeys the
// second slot passes nullopt, and element 1 keeps "X1". DefaultKeyID is "2" for every WPA slot.
void wpa(Expect &e, size_t s, optional<std::string> encryp, const std::string &rekey)
{
    if (encryp)
        e.nth("EncrypType", s, *encryp);
    e.nth("DefaultKeyID", s, "2");
    e.nth("RekeyInterval", s, rekey);
    e.nth("RekeyMethod", s, "TIME");
    e.nth("IEEE8021X", s, "0");
}

void psk_slot(Expect &e, size_t s, const std::string &auth, optional<std::string> encryp,
              const std::string &rekey, const std::string &phrase)
{
    // The WPA list elements come before AuthMode. The pass phrase goes to its own numbered key
    // WPAPSK<s+1>, not to a list.
    wpa(e, s, encryp, rekey);
    e.nth("AuthMode", s, auth);
    e.set("WPAPSK" + std::to_string(s + 1), phrase);
    reset_key_types(e, s);
}

struct Radius {
    std::string server, port, secret;
};

// radius is nullopt when the server option is missing or unusable. In that case no RADIUS key is
// stored and the interface names are not checked.
void eap_slot(Expect &e, size_t s, const std::string &auth, optional<std::string> encryp,
              const std::string &rekey, optional<Radius> radius)
{
    wpa(e, s, encryp, rekey);
    e.nth("AuthMode", s, auth);
    if (radius) {
        e.nth("RADIUS_Server", s, radius->server);
        e.nth("RADIUS_Port", s, radius->port);
        // The secret has a numbered key of its own, so a ';' in it cannot spill into another
        // slot's element.
        e.set("RADIUS_Key" + std::to_string(s + 1), radius->secret);
        e.nth("session_timeout_interval", s, "120");
        // update_flash_8021x: fills the two interface names only when empty.
        for (const char *key : {"EAPifname", "PreAuthifname"}) {
            // The read is logged even when the name is already set. With lan_bridge missing, the
            // radio pass stored both names empty, so the first usable server fills them and later
            // servers only read them.
            e.get(key);
            if (e.value_of(key).empty())
                e.set(key, "br-lan");
        }
    }
    e.nth("PMKCachePeriod", s, "10");
    e.nth("PreAuth", s, "0");
    reset_key_types(e, s);
}

// keys[k]: the key text read for key k + 1 (nullopt or "": KeyKStrN kept).
void wep_slot(Expect &e, size_t s, const std::string &auth, const std::array<const char *, 4> &types,
              const std::array<optional<std::string>, 4> &keys, const std::string &default_key)
{
    // For each key: its type element first, then its string when one was read, so key types and
    // strings interleave in the log.
    for (int k = 1; k <= 4; ++k) {
        e.nth("Key" + std::to_string(k) + "Type", s, types[k - 1]);
        // An empty text is treated like none: no KeyKStr store.
        if (keys[k - 1] && !keys[k - 1]->empty())
            e.set("Key" + std::to_string(k) + "Str" + std::to_string(s + 1), *keys[k - 1]);
    }
    e.nth("DefaultKeyID", s, default_key);
    e.nth("AuthMode", s, auth);
    e.nth("EncrypType", s, "WEP");
}

// Without timing the four keys are stored empty, as for a radio section with none of rts,
// beacon_interval, dtim_period or igmp_snooping.
void power_pass(Expect &e, const std::string &percent, const Lines &timing = {"", "", "", ""})
{
    e.set("PERCENTAGEenable", "1");
    e.set("TxPower", percent);
    const char *keys[] = {"RTSThreshold", "BeaconPeriod", "DtimPeriod", "IgmpSnEnable"};
    for (size_t i = 0; i < 4; ++i)
        e.set(keys[i], timing[i]);
}

// Filter keys are numbered from 0, one per enabled VAP, unlike SSID keys, which start at 1.
void filter(Expect &e, int m, const std::string &policy, const std::string &acl)
{
    e.set("AccessPolicy" + std::to_string(m), policy);
    e.set("AccessControlList" + std::to_string(m), acl);
}

// ------------------------------------------------------------------- checks

std::string text_of(const Entries &entries)
{
    // Renders the entries as "name=value" lines in order, so a key in a different position also
    // fails, and the failure message shows the whole block.
    std::string t;
    for (const auto &[n, v] : entries)
        t += n + "=" + v + "\n";
    return t;
}

Run run_qcawifi(const Router &r)
{
    // Runs with empty input. SIM_REQUEST_LOG makes the simulated device log its requests at
    // kRequests.
    return r.run({"wavecfg", "qcawifi"}, "", {std::string("SIM_REQUEST_LOG=") + kRequests});
}

// Both blocks in memory and flash, and every device request in order.
void expect_result(const Router &r, const Expect &e0, const Expect &e1)
{
    // Memory and flash are each compared with the same expected image.
    EXPECT_EQ(text_of(r.block("2860")), text_of(e0.image())) << "memory of 2860";
    EXPECT_EQ(text_of(r.block("2860", true)), text_of(e0.image())) << "flash of 2860";
    EXPECT_EQ(text_of(r.block("rtdev")), text_of(e1.image())) << "memory of rtdev";
    EXPECT_EQ(text_of(r.block("rtdev", true)), text_of(e1.image())) << "flash of rtdev";
    // All requests for block 2860, its commit included, must come before any request for rtdev.
    Lines want = e0.log();
    want.insert(want.end(), e1.log().begin(), e1.log().end());
    // substr(1) drops the leading '/', since read takes a path under the router root.
    EXPECT_EQ(lines_of(r.read(std::string(kRequests).substr(1))), want);
}

// ----------------------------------------------------------- process starts

// Every process of one `wavecfg qcawifi` run, in start order.
optional<std::vector<Process>> traced_run(const Router &r)
{
    // Returns nullopt when the trace cannot be taken; callers then skip or run untraced.
    return traced(r, {"wavecfg", "qcawifi"}, {std::string("SIM_REQUEST_LOG=") + kRequests});
}

// The UCI reads that went through the shell in a traced run: checks that
// the run is wavecfg followed by a shell per package listing ("uci show
// PACKAGE 2>/dev/null") and per read that the listings could not answer,
// each of which started exactly one uci with its own words, and nothing
// else.
Lines uci_reads(const std::vector<Process> &procs)
{
    Lines reads;
    EXPECT_FALSE(procs.empty());
    if (procs.empty())
        return reads;
    // The first process must be wavecfg itself, started by its path inside the router.
    EXPECT_EQ(procs[0].program, (Lines{"/.routersim/bin/wavecfg", "wavecfg", "qcawifi"}));
    // A read names package.section.option, each part made of letters, digits and '_' only, so no
    // UCI value can appear in a read command.
    static const std::regex form(
        R"(uci (-q )?get [A-Za-z0-9_]+\.[A-Za-z0-9_]+\.[A-Za-z0-9_]+( 2>/dev/null)?)");
    static const std::regex listing(R"(uci show [A-Za-z0-9_]+ 2>/dev/null)");
    for (size_t i = 1; i < procs.size(); ++i) {
        const Lines &prog = procs[i].program;
        // Every further process must be a /bin/sh -c shell followed by its uci. Anything else is
        // reported and skipped on its own.
        if (i + 1 >= procs.size() || prog.size() != 4 || prog[0] != "/bin/sh" || prog[2] != "-c") {
            ADD_FAILURE() << "process " << procs[i].pid << " is not a shell running uci";
            continue;
        }
        // ++i takes the shell's uci child, so the loop steps over processes two at a time.
        const Lines &uci = procs[++i].program;
        const std::string &cmd = prog[3];
        bool is_listing = std::regex_match(cmd, listing);
        EXPECT_TRUE(is_listing || std::regex_match(cmd, form)) << cmd;
        // The uci words must equal the shell command's words without the redirect, behind the
        // program path. For example, "uci get a.b.c 2>/dev/null" must give "/.routersim/bin/uci",
        // "uci", "get", "a.b.c".
        Lines words = split(cmd, ' ');
        if (words.back() == "2>/dev/null")
            words.pop_back();
        words.insert(words.begin(), "/.routersim/bin/uci");
        EXPECT_EQ(uci, words) << "started by: " << cmd;
        // Listings are counted by uci_listings; only the single reads are returned here.
        if (!is_listing)
            reads.push_back(cmd);
    }
    return reads;
}

// =================================================================== tests

// The radio part of the sample router's profile.
const RadioExpect kSample24 = {.wireless_mode = {"9"}, .channel = nullopt, .mcs = "33",
                               .group = 'H', .ht_bw = "1", .ht_gi = "1", .amsdu = "1",
                               .tx = "2", .rx = "2", .preamble = "1"};
// The 5G radio of the sample uses the fixed channel 36 and the default group 'V', so its VHT keys
// are written, with 4 streams each way.
const RadioExpect kSample5 = {.wireless_mode = {"14"}, .channel = "36", .mcs = "33",
                              .ht_bw = "1", .ht_gi = "1", .amsdu = "1", .vht_bw = "1",
                              .sgi = "1", .mu = "1", .tx = "4", .rx = "4", .preamble = "1"};

// The sample has two enabled VAPs on each radio. The first holds WPA2 with AES and a pass phrase,
// the second is open, and each gets filter policy "0" with an empty list.
void sample_radio(Expect &e, int r, const std::string &ssid1, const std::string &ssid2,
                  const std::string &percent)
{
    count_pass(e, 2, "2", true);
    radio_pass(e, r, r == 0 ? kSample24 : kSample5);
    ssid(e, 1, ssid1, "0", "0");
    // The guest SSID is the isolated one, so the isolate lists read "0;1".
    ssid(e, 2, ssid2, "0;0", "0;1");
    psk_slot(e, 0, "WPA2PSK", "AES", "3600", "wintergarden42");
    open_slot(e, 1);
    power_pass(e, percent, {"2347", "100", "1", "1"});
    filter(e, 0, "0", "");
    filter(e, 1, "0", "");
    e.commit();
}

TEST(Qcawifi, SampleRouterProfileOfBothRadios)
{
    Router r;
    ::Run run = run_qcawifi(r);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "");
    // The sim log stays empty, so no outside program was run.
    EXPECT_EQ(r.read("sim/log"), "") << "no outside program runs";

    Expect e0(0), e1(1);
    sample_radio(e0, 0, "Kestra-2.4G", "Kestra-Guest", "100");
    sample_radio(e1, 1, "Kestra-5G", "Kestra-Guest-5G", "100");
    expect_result(r, e0, e1);
}

// The sample router's values are all read from one listing per package:
// the command starts a shell and a uci for each of its four packages.
TEST(Qcawifi, SampleRouterListsEachPackageOnce)
{
    Router r;
    auto procs = traced_run(r);
    if (!procs)
        GTEST_SKIP() << "strace cannot run inside the simulated router";
    // Every value came from the listings.
    EXPECT_EQ(uci_reads(*procs), Lines{});
    // Listed in the order the command reads the packages.
    EXPECT_EQ(uci_listings(*procs), (Lines{"qcawifi", "mp", "tavro", "network"}));
    // Nine processes: wavecfg, plus a shell and a uci for each of the four listings.
    EXPECT_EQ(procs->size(), 9u) << "wavecfg and its four listings";
}

// ------------------------------------------------------- radio-wide table

const Lines kTiming0 = {"2347", "100", "3", "1"};
// Both timing rows are pushed as rts, beacon_interval, dtim_period and igmp_snooping, and are
// expected, in that order, as RTSThreshold, BeaconPeriod, DtimPeriod and IgmpSnEnable.
const Lines kTiming1 = {"500", "200", "1", "0"};

// One row: the UCI inputs of both radios and what each radio must store.
struct RadioCase {
    const char *name = "";
    optional<std::string> domain = nullopt;  // nullopt: option missing
    optional<std::string> sku = nullopt;     // nullopt: option missing
    Options wlan0 = {}, wlan1 = {};          // radio options of the case
    Entries preload0 = {}, preload1 = {};    // blocks before the run
    RadioExpect x0 = {}, x1 = {};
    // The TxPower percent expected from txpower. In the rows, "auto", "20" and "170" give 100;
    // "17", "16" and "16dBm" give 80; "15" and "14" give 60; "13" and "12" give 30; "11", "9" and
    // a missing value give 15.
    std::string power0 = "", power1 = "";
    // nullopt when the count pass only reads BssidNum. Rows preloaded with kOldRadioKeys, whose
    // BssidNum is "3", expect "0".
    optional<std::string> bssid0 = nullopt, bssid1 = nullopt;
};

// Lets gtest print a row by its name.
std::ostream &operator<<(std::ostream &os, const RadioCase &c) { return os << c.name; }

class QcawifiRadio : public testing::TestWithParam<RadioCase> {};

// Each row sets the radio options of both radios; all VAPs are off, so the
// per-SSID passes write nothing and the block shows the radio-wide pass.
TEST_P(QcawifiRadio, WritesTheRadioKeys)
{
    const RadioCase &c = GetParam();
    Config cfg;
    // Replaces the default, so a row's missing domain leaves no wlan0_domain option at all.
    cfg.system = {{"rt_mode", "router"}};
    if (c.domain)
        cfg.system.push_back({"wlan0_domain", *c.domain});
    // With sku missing the package still has a section, only without an enable option.
    cfg.sku = c.sku ? Options{{"enable", *c.sku}} : Options{{"other", "1"}};
    cfg.wlan0 = c.wlan0;
    cfg.wlan1 = c.wlan1;
    const Lines *timing[] = {&kTiming0, &kTiming1};
    Options *radios[] = {&cfg.wlan0, &cfg.wlan1};
    const char *timing_opts[] = {"rts", "beacon_interval", "dtim_period", "igmp_snooping"};
    // Both radios get their timing row and four VAPs with enable "0", so no per-SSID keys follow.
    for (int w = 0; w < 2; ++w) {
        for (int i = 0; i < 4; ++i)
            radios[w]->push_back({timing_opts[i], (*timing[w])[i]});
        for (int j = 0; j < 4; ++j)
            radios[w]->push_back({"vap" + std::to_string(j) + "_enable", "0"});
    }

    Router r;
    install(r, cfg);
    r.set_block("2860", c.preload0);
    r.set_block("rtdev", c.preload1);
    ::Run run = run_qcawifi(r);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "");

    // Only "1" turns SKU on; "0", "yes" and a missing option all give "0".
    bool sku = c.sku && *c.sku == "1";
    Expect e0(0, c.preload0), e1(1, c.preload1);
    count_pass(e0, 0, c.bssid0, sku);
    radio_pass(e0, 0, c.x0);
    power_pass(e0, c.power0, kTiming0);
    e0.commit();
    count_pass(e1, 0, c.bssid1, sku);
    radio_pass(e1, 1, c.x1);
    power_pass(e1, c.power1, kTiming1);
    e1.commit();
    expect_result(r, e0, e1);
}

// Domain rows in radio_pass order: 0x41 gives kJP, 0x30 kGB, 0x14 kCA and 0x5B kSG. The lower-case
// "0x5b" and a missing domain both keep the default kUS.
const std::array<std::string, 4> kJP = {"1", "1", "JP", "JAP"};
const std::array<std::string, 4> kUS = {"0", "10", "US", "FCC"};
const std::array<std::string, 4> kGB = {"1", "9", "GB", "CE"};
const std::array<std::string, 4> kCA = {"0", "10", "CA", "FCC"};
const std::array<std::string, 4> kSG = {"1", "10", "SG", "FCC"};

// Keys of the HT/VHT steps and of conditions that fail keep these values.
const Entries kOldRadioKeys = {
    {"WirelessMode", "old"}, {"AutoChannelSkipList", "1;2"}, {"HT_MCS", "old"},
    {"HT_BW", "old"},        {"HT_GI", "old"},              {"VHT_BW", "old"},
    {"MUTxRxEnable", "old"}, {"BssidNum", "3"},
};

// The name generator uses each row's name, so the names must stay unique and valid as identifiers.
INSTANTIATE_TEST_SUITE_P(
    Rows, QcawifiRadio,
    testing::Values(
        RadioCase{.name = "jp_cck_and_ofdm",
                  .domain = "0x41",
                  .sku = "1",
                  .wlan0 = {{"dot11_mode", "11b"}, {"gRate", "5.5M"}, {"channel", "Auto"},
                            {"11n_protection", "auto"}, {"wds_enable", "1"}, {"txantenna", "1"},
                            {"rxantenna", "1"}, {"short_preamble", "0"}, {"txpower", "auto"}},
                  .wlan1 = {{"dot11_mode", "11a"}, {"gRate", "54M"}, {"channel", "149"},
                            {"wds_enable", "1"}, {"txpower", "20"}, {"txantenna", "4444"},
                            {"rxantenna", "3333"}},
                  .preload0 = kOldRadioKeys,
                  .x0 = {.domain = kJP, .wireless_mode = {"1"}, .channel = "Auto",
                         .basic_rate = "3", .tx_mode = "CCK", .mcs = "2", .group = 'L',
                         .qam = "0", .tx = "1", .rx = "1", .preamble = "0"},
                  // both antenna values are cut to their 3 characters
                  .x1 = {.domain = kJP, .wireless_mode = {"2"}, .channel = "149",
                         .tx_mode = "OFDM", .mcs = "7", .group = 'L', .tx = "444", .rx = "333"},
                  .power0 = "100",
                  .power1 = "100",
                  .bssid0 = "0"},
        RadioCase{.name = "us_legacy_auto_rate_without_sku",
                  .domain = "0x10",
                  .sku = nullopt,
                  .wlan0 = {{"dot11_mode", "11b"}, {"gRate", "auto"}, {"txpower", "170"}},
                  .wlan1 = {{"dot11_mode", "11bg"}, {"gRate", "1M"}, {"channel", "auto"},
                            {"txpower", "17"}},
                  .x0 = {.wireless_mode = {"1"}, .basic_rate = "3", .tx_mode = "OFDM",
                         .mcs = "33", .group = 'L'},
                  .x1 = {.wireless_mode = {"0"}, .channel = nullopt, .tx_mode = "CCK",
                         .mcs = "0", .group = 'L'},
                  .power0 = "100",
                  .power1 = "80"},
        RadioCase{.name = "gb_11g_unknown_legacy_rate_keeps_ht_mcs",
                  .domain = "0x30",
                  .sku = "0",
                  .wlan0 = {{"dot11_mode", "11g"}, {"gRate", "6M"}, {"txpower", "16"}},
                  .wlan1 = {{"dot11_mode", "11g"}, {"gRate", "MCS7"}, {"txpower", "15"}},
                  .preload1 = kOldRadioKeys,
                  .x0 = {.domain = kGB, .wireless_mode = {"4"}, .basic_rate = "351",
                         .tx_mode = "OFDM", .mcs = "0", .group = 'L'},
                  .x1 = {.domain = kGB, .wireless_mode = {"4"}, .basic_rate = "351",
                         .tx_mode = "OFDM", .group = 'L'},
                  .power0 = "80",
                  .power1 = "60",
                  .bssid1 = "0"},
        RadioCase{.name = "ca_11n_matches_two_rows",
                  .domain = "0x14",
                  .sku = "yes",
                  .wlan0 = {{"dot11_mode", "11n"}, {"gRate", "test"}, {"11n_protection", "40"},
                            {"disablecoext", "1"}, {"short_gi", "0"}, {"enable_ampdu", "0"},
                            {"txpower", "14"}},
                  .wlan1 = {{"dot11_mode", "11n"}, {"gRate", "MCS15"}, {"11n_protection", "20"},
                            {"disablecoext", "0"}, {"txpower", "13"}},
                  .x0 = {.domain = kCA, .wireless_mode = {"6", "6"}, .mcs = "31", .group = 'H',
                         .ht_bw = "1", .ht_gi = "0", .amsdu = "0", .coex = "0"},
                  .x1 = {.domain = kCA, .wireless_mode = {"11", "11"}, .mcs = "15",
                         .group = 'H'},
                  .power0 = "60",
                  .power1 = "30"},
        RadioCase{.name = "sg_11na_width_80_only_on_5g",
                  .domain = "0x5B",
                  .sku = "1",
                  .wlan0 = {{"dot11_mode", "11na"}, {"gRate", "MCS0"}, {"11n_protection", "80"},
                            {"txpower", "12"}},
                  .wlan1 = {{"dot11_mode", "11na"}, {"gRate", "VHT9"}, {"11n_protection", "auto"},
                            {"txpower", "11"}},
                  .preload1 = kOldRadioKeys,
                  .x0 = {.domain = kSG, .wireless_mode = {"6"}, .mcs = "0", .group = 'H'},
                  .x1 = {.domain = kSG, .wireless_mode = {"11"}, .group = 'H', .ht_bw = "1"},
                  .power0 = "30",
                  .power1 = "15",
                  .bssid1 = "0"},
        RadioCase{.name = "lower_case_domain_and_vht_keys",
                  .domain = "0x5b",
                  .sku = "1",
                  .wlan0 = {{"dot11_mode", "11gn"}, {"gRate", "test"}, {"11n_protection", "80"},
                            {"short_gi", "1"}, {"sta_mu_mimo", "enable"}, {"wds_enable", "1"},
                            {"txpower", "9"}},
                  .wlan1 = {{"dot11_mode", "11ac"}, {"gRate", "VHT9"}, {"channel", "auto"},
                            {"11n_protection", "40"}, {"sta_mu_mimo", "Enable"},
                            {"wds_enable", "1"}},
                  .x0 = {.wireless_mode = {"7"}, .basic_rate = "351", .mcs = "32", .ht_gi = "1",
                         .sgi = "1", .mu = "1", .qam = "0"},
                  .x1 = {.wireless_mode = {"14"}, .channel = nullopt, .mcs = "9", .ht_bw = "1"},
                  .power0 = "15",
                  .power1 = "15"},
        RadioCase{.name = "missing_options",
                  .domain = nullopt,
                  .sku = "1",
                  .wlan0 = {{"gRate", "MCS3"}},
                  .wlan1 = {{"dot11_mode", "11bgn"}, {"gRate", "auto"}, {"11n_protection", "80"},
                            {"short_gi", "2"}, {"txpower", "16dBm"}},
                  .preload0 = kOldRadioKeys,
                  .x0 = {},
                  .x1 = {.wireless_mode = {"9"}, .mcs = "33", .group = 'H', .ht_bw = "1",
                         .ht_gi = "2"},
                  .power0 = "15",
                  .power1 = "80",
                  .bssid0 = "0"}),
    [](const testing::TestParamInfo<RadioCase> &i) { return std::string(i.param.name); });

// ---------------------------------------------------------- per-SSID passes

Options vap(int j, const Options &opts)
{
    // Prefixes each option with "vap<j>_", so vap(1, {{"ssid", "B1"}}) gives vap1_ssid.
    Options out;
    for (const auto &[k, v] : opts)
        out.push_back({"vap" + std::to_string(j) + "_" + k, v});
    return out;
}

// Keeps the order of the parts, so VAP 0's options come first in the section.
Options concat(std::initializer_list<Options> parts)
{
    Options out;
    for (const auto &p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

// One notion of an enabled VAP in every pass (its enable value begins with
// '1'), so element s of every per-SSID list and filter s belong to SSID<s+1>:
// a VAP without an enable value takes no security slot of an enabled VAP
// behind it. List elements and numbered keys that are not reached keep their
// old values.
TEST(Qcawifi, EnabledVapsAndUntouchedKeys)
{
    Config cfg;
    cfg.wlan0 = concat({
        // no vap0_enable: off in every pass
        vap(0, {{"ssid", "A0"}, {"security", "wpa2_psk"}, {"psk_cipher_type", "aes"},
                {"psk_pass_phrase", "pass zero"}, {"gkey_rekey_time", "3600"},
                {"macfilter", "deny"}, {"maclist", "00:00:00:00:00:01"}}),
        vap(1, {{"enable", "1"}, {"ssid", "B1"}, {"hidden", "10"}, {"isolate", "0"},
                {"security", "wpa_psk"}, {"psk_cipher_type", "tkip"}, {"psk_pass_phrase", "p1"},
                {"gkey_rekey_time", "600"}, {"macfilter", "allowed"},
                {"maclist", "00:11:22:33:44:55 66:77:88:99:aa:bb"}}),
        // " 1": off
        vap(2, {{"enable", " 1"}, {"ssid", "C2"}, {"security", "WPA2_PSK"},
                {"psk_cipher_type", "aes"}, {"macfilter", "Allow"}, {"maclist", "a  b "}}),
        vap(3, {{"enable", "1"}, {"ssid", "D3"}, {"isolate", "1"}, {"security", "wpa2auto_pskX"},
                {"psk_cipher_type", "AES"}, {"psk_pass_phrase", "p3"}, {"macfilter", "deny"}}),
    });
    cfg.wlan1 = concat({
        vap(0, {{"enable", "0"}, {"ssid", "off"}, {"security", "wpa2_psk"}}),
        vap(1, {{"enable", "0"}}),
        vap(2, {{"enable", "10"}, {"ssid", "only"}, {"hidden", "1"}, {"isolate", "01"}}),
        vap(3, {{"enable", "0"}}),
    });
    // BssidNum "2" already equals the two enabled VAPs, so only its read is expected. SSID3,
    // SSID4, WPAPSK3, Key1Str1 and RADIUS_Key1 are never reached and keep their values.
    Entries old0 = {{"BssidNum", "2"},           {"SSID3", "old3"},
                    {"SSID4", "old4"},           {"EncrypType", "X0;X1;X2;X3;X4"},
                    {"WPAPSK3", "oldpsk3"},      {"Key1Str1", "oldkey"},
                    {"RADIUS_Key1", "oldsecret"}};
    // "abc" is no count, so BssidNum is rewritten as "1". AccessPolicy1 and AccessControlList1
    // stay, since only filter 0 is written.
    Entries old1 = {{"BssidNum", "abc"},    {"SSID2", "old2"},         {"AuthMode", "A;B;C"},
                    {"AccessPolicy1", "1"}, {"AccessControlList1", "x"}};

    Router r;
    install(r, cfg);
    r.set_block("2860", old0);
    r.set_block("rtdev", old1);
    ::Run run = run_qcawifi(r);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "");

    Expect e0(0, old0);
    count_pass(e0, 2, nullopt, true);
    radio_pass(e0, 0, {});
    // VAP 1's hidden "10" is stored as "1".
    ssid(e0, 1, "B1", "1", "0");
    ssid(e0, 2, "D3", "1;0", "0;1");
    psk_slot(e0, 0, "WPAPSK", "TKIP", "600", "p1");
    // wpa2auto_pskX gives WPAPSKWPA2PSK. No rekey time is given, so that element is stored empty.
    psk_slot(e0, 1, "WPAPSKWPA2PSK", nullopt, "", "p3");
    power_pass(e0, "15");
    // Policy "allowed" gives "1" and "deny" gives "2"; the spaces between MAC addresses become
    // ';'. VAP 3 has no maclist, so its list is empty.
    filter(e0, 0, "1", "00:11:22:33:44:55;66:77:88:99:aa:bb");
    filter(e0, 1, "2", "");
    e0.commit();
    EXPECT_EQ(e0.value_of("SSID1"), "B1");
    EXPECT_EQ(e0.value_of("AuthMode"), "WPAPSK;WPAPSKWPA2PSK");
    EXPECT_EQ(e0.value_of("EncrypType"), "TKIP;X1;X2;X3;X4");

    Expect e1(1, old1);
    // On this radio only VAP 2's "10" counts as enabled; "0" does not.
    count_pass(e1, 1, "1", true);
    radio_pass(e1, 1, {});
    // hidden "1" and isolate "01" are both stored as "1".
    ssid(e1, 1, "only", "1", "1");
    open_slot(e1, 0);  // VAP 2 is the first one not switched off
    power_pass(e1, "15");
    filter(e1, 0, "0", "");
    e1.commit();
    // Only element 0 of the preloaded "A;B;C" is replaced.
    EXPECT_EQ(e1.value_of("AuthMode"), "OPEN;B;C");

    expect_result(r, e0, e1);
}

// No VAP on (enable "0" or missing): WiFiOff, BssidNum "0", and none of the
// per-SSID keys.
TEST(Qcawifi, NoVapEnabled)
{
    Config cfg;
    cfg.wlan0 = concat({vap(0, {{"enable", "0"}}), vap(1, {{"enable", "0"}}),
                        vap(2, {{"enable", "0"}}), vap(3, {{"enable", "0"}})});
    // No VAP of wlan1 has an enable option, so every one is off, as on wlan0 with "0".
    cfg.wlan1 = {{"vap0_ssid", "no enable option"}};
    // The same preload goes into both blocks, and none of its per-SSID keys is written.
    Entries old = {{"BssidNum", "2"},      {"SSID1", "old"},          {"HideSSID", "1;1"},
                   {"NoForwarding", "1"},  {"NoForwardingBTNBSSID", "1"}, {"AuthMode", "WPA2PSK"},
                   {"AccessPolicy0", "2"}, {"AccessControlList0", "x"}};

    Router r;
    install(r, cfg);
    r.set_block("2860", old);
    r.set_block("rtdev", old);
    ::Run run = run_qcawifi(r);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "");

    Expect e0(0, old);
    // Both radios store BssidNum "0" over the preloaded "2".
    count_pass(e0, 0, "0", true);
    radio_pass(e0, 0, {});
    power_pass(e0, "15");
    e0.commit();

    Expect e1(1, old);
    count_pass(e1, 0, "0", true);
    radio_pass(e1, 1, {});
    power_pass(e1, "15");
    e1.commit();
    expect_result(r, e0, e1);
}

// WEP key lengths and texts, EAP with and without a usable RADIUS server, and
// the 802.1X interface names filled in when the bridge option is missing.
TEST(Qcawifi, WepAndEapSecurity)
{
    Config cfg;
    cfg.lan = {};  // no lan_bridge: EAPifname and PreAuthifname start empty
    // Key texts follow the lengths in the security word: wep_share_128_64_64_64 reads
    // wep128_key_1, wep64_key_2 and wep64_key_4, but not wep128_key_2. Display "ascii" gives key
    // type "1"; "hex" and "ASCII" give "0".
    cfg.wlan0 = concat({
        vap(0, {{"enable", "1"}, {"ssid", "wep-share"}, {"security", "wep_share_128_64_64_64"},
                {"wep128_key_1", "0123456789abc"}, {"wep64_key_2", "k2abc"},
                {"wep64_key_4", "k4abc"}, {"wep128_key_2", "not this one"},
                {"wep_display_key_1", "ascii"}, {"wep_display_key_2", "hex"},
                {"wep_display_key_4", "ASCII"}, {"wep_default_key", "3"}}),
        vap(1, {{"enable", "1"}, {"ssid", "wep-open"}, {"security", "wep_open_64"},
                {"wep64_key_1", "f1abc"}, {"wep64_key_2", "never read"},
                {"wep_display_key_3", "ascii"}, {"wep_default_key", "1"}}),
        vap(2, {{"enable", "1"}, {"ssid", "wep-auto"}, {"security", "wep_auto_64__128"},
                {"wep64_key_1", "a1abc"}, {"wep128_key_2", "a2abcdefghijk"},
                {"wep_default_key", "1234"}}),
        vap(3, {{"enable", "1"}, {"ssid", "wep-bare"}, {"security", "wep_open"},
                {"wep_key_1", "never read"}}),
    });
    // wpa_eap gives WPA, wpa2auto_eap gives WPA1WPA2, and cipher "both" gives TKIPAES. A rekey
    // time of "0" is stored as "0", and a missing one is stored empty.
    cfg.wlan1 = concat({
        vap(0, {{"enable", "1"}, {"ssid", "eap"}, {"security", "wpa_eap"},
                {"psk_cipher_type", "tkip"}, {"gkey_rekey_time", "0"},
                {"eap_radius_server_0", "192.168.1.5//1812/radsecret"}}),
        vap(1, {{"enable", "1"}, {"ssid", "eap2"}, {"security", "wpa2auto_eap"},
                {"psk_cipher_type", "both"}, {"gkey_rekey_time", "86400"},
                {"eap_radius_server_0", "10.1.1.1/1645/abc/def"}}),
        vap(2, {{"enable", "1"}, {"ssid", "eap3"}, {"security", "wpa2_eap"},
                {"psk_cipher_type", "aes"}, {"eap_radius_server_0", "10.0.0.2/1812"}}),
        vap(3, {{"enable", "1"}, {"ssid", "eap4"}, {"security", "wpa2_eap"},
                {"psk_cipher_type", "none"}}),
    });
    // RADIUS_Key3 stays because VAP 2's server has no secret. RADIUS_Server elements 2 and 3 stay
    // as s2 and s3.
    Entries old1 = {{"RADIUS_Key3", "oldsecret"}, {"RADIUS_Server", "s0;s1;s2;s3"},
                    {"session_timeout_interval", "1;2;3;4"}};
    // Key2Str2 stays because wep-open reads no second key, and Key1Str4 stays because wep-bare
    // reads none.
    Entries old0 = {{"Key2Str2", "oldk22"}, {"Key1Str4", "oldk14"}};

    Router r;
    install(r, cfg);
    r.set_block("2860", old0);
    r.set_block("rtdev", old1);
    ::Run run = run_qcawifi(r);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "");

    Expect e0(0, old0);
    count_pass(e0, 4, "4", true);
    // There is no lan_bridge, so both interface names are stored empty.
    radio_pass(e0, 0, {.bridge = ""});
    ssid(e0, 1, "wep-share", "0", "0");
    ssid(e0, 2, "wep-open", "0;0", "0;0");
    ssid(e0, 3, "wep-auto", "0;0;0", "0;0;0");
    ssid(e0, 4, "wep-bare", "0;0;0;0", "0;0;0;0");
    wep_slot(e0, 0, "SHARED", {"1", "0", "0", "0"}, {"0123456789abc", "k2abc", nullopt, "k4abc"},
             "3");
    wep_slot(e0, 1, "OPEN", {"0", "0", "1", "0"}, {"f1abc", nullopt, nullopt, nullopt}, "1");
    // The default key "1234" is cut to "123".
    wep_slot(e0, 2, "WEPAUTO", {"0", "0", "0", "0"}, {"a1abc", "a2abcdefghijk", nullopt, nullopt},
             "123");
    // "wep_open" names no key lengths, so no key text is read and the default key is stored empty.
    wep_slot(e0, 3, "OPEN", {"0", "0", "0", "0"}, {}, "");
    power_pass(e0, "15");
    // No VAP sets a MAC filter, so each gets policy "0" and an empty list.
    for (int m = 0; m < 4; ++m)
        filter(e0, m, "0", "");
    e0.commit();

    Expect e1(1, old1);
    count_pass(e1, 4, "4", true);
    radio_pass(e1, 1, {.bridge = ""});
    ssid(e1, 1, "eap", "0", "0");
    ssid(e1, 2, "eap2", "0;0", "0;0");
    ssid(e1, 3, "eap3", "0;0;0", "0;0;0");
    ssid(e1, 4, "eap4", "0;0;0;0", "0;0;0;0");
    eap_slot(e1, 0, "WPA", "TKIP", "0", Radius{"192.168.1.5", "1812", "radsecret"});
    eap_slot(e1, 1, "WPA1WPA2", "TKIPAES", "86400", Radius{"10.1.1.1", "1645", "abc"});
    eap_slot(e1, 2, "WPA2", "AES", "", nullopt);
    eap_slot(e1, 3, "WPA2", nullopt, "", nullopt);
    power_pass(e1, "15");
    for (int m = 0; m < 4; ++m)
        filter(e1, m, "0", "");
    e1.commit();
    // Filled by the first usable RADIUS server, that of slot 0.
    EXPECT_EQ(e1.value_of("EAPifname"), "br-lan");
    EXPECT_EQ(e1.value_of("RADIUS_Server"), "192.168.1.5;10.1.1.1;s2;s3");

    expect_result(r, e0, e1);
}

// Values from UCI reach the block byte for byte and never a shell: the only
// processes are the fixed UCI reads, and the WEP key lengths, which do go
// into a command line, are used only when they are plain tokens.
TEST(Qcawifi, HostileValuesLandUnchangedAndRunNothing)
{
    // Quotes, separators, substitutions, pipes, redirects and a backslash together in one SSID.
    const std::string inject = "a b'c\"d;e$(touch /tmp/pwned1)`touch /tmp/pwned2`|&<>\\=";
    // Padded to exactly 127 bytes. ssid200 is 21 + 179 = 200 bytes and is stored cut to its first
    // 127.
    std::string ssid127 = inject + std::string(127 - inject.size(), 'x');
    std::string ssid200 = "$(touch /tmp/pwned3);" + std::string(179, 'y');
    const std::string phrase = "$(touch /tmp/pwned4); echo \"x\" 'y' ; `id`";
    // The leading and trailing spaces must survive into the stored RADIUS_Key1.
    const std::string secret = " s;e'c\"r$(touch pwned5)`touch pwned5b`et ";  // no '/' in it
    // The spaces become ';' in the list, so " ;rm" leaves an empty element:
    // "...55;$(touch;/tmp/pwned6);;rm;-rf;/;'q'".
    const std::string maclist = "00:11:22:33:44:55 $(touch /tmp/pwned6) ;rm -rf / 'q'";

    Config cfg;
    cfg.wlan0 = concat({
        vap(0, {{"enable", "1"}, {"ssid", ssid127}, {"security", "wpa2_psk"},
                {"psk_cipher_type", "aes"}, {"psk_pass_phrase", phrase},
                {"gkey_rekey_time", "3600"}, {"macfilter", "deny"}, {"maclist", maclist}}),
        vap(1, {{"enable", "1"}, {"ssid", ssid200}, {"security", "wep_open_64_$(touch /tmp/p7)"},
                {"wep64_key_1", "k1abc"}, {"wep_default_key", "1"}}),
        vap(2, {{"enable", "0"}}),
        vap(3, {{"enable", "0"}}),
    });
    cfg.wlan1 = concat({
        vap(0, {{"enable", "1"}, {"ssid", "plain"}, {"security", "wpa2_eap"},
                {"psk_cipher_type", "aes"}, {"gkey_rekey_time", "0"},
                {"eap_radius_server_0", "10.0.0.2/1812/" + secret}}),
        vap(1, {{"enable", "1"}, {"ssid", ";reboot;"}, {"security", "wep_share_64;touch /tmp/p8"}}),
        vap(2, {{"enable", "1"}, {"ssid", "$(touch /tmp/p9)"},
                {"security", "wep_auto_`touch /tmp/p10`"}}),
        vap(3, {{"enable", "0"}}),
    });

    Router r;
    install(r, cfg);
    // Checks that quoted() survived UCI before the run's results are judged.
    ASSERT_EQ(r.uci({"get", "qcawifi.wlan0.vap0_ssid"}), ssid127 + "\n") << "fixture quoting";
    auto procs = traced_run(r);
    // Without a trace the command still runs once, so the block checks below still apply.
    if (!procs) {
        EXPECT_EQ(run_qcawifi(r).status, 0);
    }

    Expect e0(0), e1(1);
    count_pass(e0, 2, "2", true);
    radio_pass(e0, 0, {});
    ssid(e0, 1, ssid127, "0", "0");
    ssid(e0, 2, ssid200.substr(0, 127), "0;0", "0;0");
    psk_slot(e0, 0, "WPA2PSK", "AES", "3600", phrase);
    // The security word with a substitution after "wep_open_64_" still gives OPEN and reads key 1.
    wep_slot(e0, 1, "OPEN", {"0", "0", "0", "0"}, {"k1abc", nullopt, nullopt, nullopt}, "1");
    power_pass(e0, "15");
    filter(e0, 0, "2", "00:11:22:33:44:55;$(touch;/tmp/pwned6);;rm;-rf;/;'q'");
    filter(e0, 1, "0", "");
    e0.commit();
    // VAP 3 is off, so there are three SSIDs and three filters.
    count_pass(e1, 3, "3", true);
    radio_pass(e1, 1, {});
    ssid(e1, 1, "plain", "0", "0");
    ssid(e1, 2, ";reboot;", "0;0", "0;0");
    ssid(e1, 3, "$(touch /tmp/p9)", "0;0;0", "0;0;0");
    eap_slot(e1, 0, "WPA2", "AES", "0", Radius{"10.0.0.2", "1812", secret});
    // "wep_share_64;touch /tmp/p8" gives SHARED but reads no key text, and the backquoted
    // "wep_auto_" word likewise gives WEPAUTO.
    wep_slot(e1, 1, "SHARED", {"0", "0", "0", "0"}, {}, "");
    wep_slot(e1, 2, "WEPAUTO", {"0", "0", "0", "0"}, {}, "");
    power_pass(e1, "15");
    for (int m = 0; m < 3; ++m)
        filter(e1, m, "0", "");
    e1.commit();

    expect_result(r, e0, e1);
    if (procs) {
        // Every process is a listing or a fixed-form read (checked word by
        // word). The listing answers every read but those of one value with
        // a blank, which it cannot tell from a one-element list; the one
        // plain WEP key length reached its read (key "k1abc" above), the
        // others none.
        EXPECT_EQ(uci_listings(*procs), (Lines{"qcawifi", "mp", "tavro", "network"}));
        const std::string w0 = "uci get qcawifi.wlan0.", w1 = "uci get qcawifi.wlan1.",
                          q = " 2>/dev/null";
        // Reads come radio by radio in pass order: SSIDs first, then pass phrase, RADIUS and
        // security values, then the MAC list.
        EXPECT_EQ(uci_reads(*procs),
                  (Lines{w0 + "vap0_ssid" + q, w0 + "vap1_ssid" + q, w0 + "vap0_psk_pass_phrase" + q,
                         w0 + "vap1_security" + q, w0 + "vap0_maclist" + q, w1 + "vap2_ssid" + q,
                         w1 + "vap0_eap_radius_server_0" + q, w1 + "vap1_security" + q,
                         w1 + "vap2_security" + q}));
    }
    // None of the marker files may exist under the router's tmp.
    for (const char *f : {"pwned1", "pwned2", "pwned3", "pwned4", "pwned5", "pwned6", "p7", "p8",
                          "p9", "p10"})
        EXPECT_FALSE(r.exists(std::string("tmp/") + f)) << f;
    // The secret's touches use a relative path, so the router root is checked as well.
    EXPECT_FALSE(r.exists("pwned5"));
    EXPECT_FALSE(r.exists("pwned5b"));
    EXPECT_EQ(r.read("sim/log"), "");
}

// A stored SSID count beyond the int range differs from any real count on
// every build (it saturates, it does not wrap to 2), so it is rewritten.
TEST(Qcawifi, StoredSsidCountBeyondTheIntRangeIsRewritten)
{
    const Entries old0 = {{"BssidNum", "4294967298"}};   // 2^32 + 2
    const Entries old1 = {{"BssidNum", "-4294967294"}};  // -2^32 + 2
    Router r;
    r.set_block("2860", old0);
    r.set_block("rtdev", old1);
    EXPECT_EQ(run_qcawifi(r).status, 0);

    Expect e0(0, old0), e1(1, old1);
    // sample_radio passes "2" to count_pass, so both runs must store BssidNum over the
    // out-of-range values.
    sample_radio(e0, 0, "Kestra-2.4G", "Kestra-Guest", "100");
    sample_radio(e1, 1, "Kestra-5G", "Kestra-Guest-5G", "100");
    expect_result(r, e0, e1);
}

// A UCI value holding ';' never reaches another SSID's element of a list:
// as an element it is written empty, like a missing option, and a RADIUS
// server option with ';' in its server or port is unusable (no RADIUS keys,
// no 802.1X refresh).
TEST(Qcawifi, SemicolonsInValuesStayInTheirOwnSsid)
{
    Config cfg;
    // ';' appears in VAP 0's rekey "3600;7200" and server option, only in the secret for VAP 1, in
    // VAP 2's default key "1;2", and in VAP 3's rekey ";" and port ";1812".
    cfg.wlan0 = concat({
        vap(0, {{"enable", "1"}, {"ssid", "e0"}, {"security", "wpa2_eap"},
                {"psk_cipher_type", "aes"}, {"gkey_rekey_time", "3600;7200"},
                {"eap_radius_server_0", "1.2.3.4;6.6.6.6/1812;9/s"}}),
        vap(1, {{"enable", "1"}, {"ssid", "e1"}, {"security", "wpa2_eap"},
                {"psk_cipher_type", "aes"}, {"gkey_rekey_time", "600"},
                {"eap_radius_server_0", "10.9.9.9/1645/t;u"}}),
        vap(2, {{"enable", "1"}, {"ssid", "w2"}, {"security", "wep_open_64"},
                {"wep64_key_1", "k1abc"}, {"wep_default_key", "1;2"}}),
        vap(3, {{"enable", "1"}, {"ssid", "e3"}, {"security", "wpa_eap"},
                {"psk_cipher_type", "tkip"}, {"gkey_rekey_time", ";"},
                {"eap_radius_server_0", "10.0.0.1/;1812/s"}}),
    });
    // Four-element lists, so every written element sits between kept ones.
    const Entries old0 = {{"RADIUS_Server", "s0;s1;s2;s3"}, {"RADIUS_Port", "p0;p1;p2;p3"},
                          {"RekeyInterval", "r0;r1;r2;r3"}, {"DefaultKeyID", "d0;d1;d2;d3"}};
    Router r;
    install(r, cfg);
    r.set_block("2860", old0);
    EXPECT_EQ(run_qcawifi(r).status, 0);

    Expect e0(0, old0), e1(1);
    count_pass(e0, 4, "4", true);
    radio_pass(e0, 0, {});
    ssid(e0, 1, "e0", "0", "0");
    ssid(e0, 2, "e1", "0;0", "0;0");
    ssid(e0, 3, "w2", "0;0;0", "0;0;0");
    ssid(e0, 4, "e3", "0;0;0;0", "0;0;0;0");
    // The rekey time is stored empty and no RADIUS keys are written, because the server option
    // holds ';'.
    eap_slot(e0, 0, "WPA2", "AES", "", nullopt);
    // The secret "t;u" is accepted, since it goes to RADIUS_Key2 alone.
    eap_slot(e0, 1, "WPA2", "AES", "600", Radius{"10.9.9.9", "1645", "t;u"});
    // The default key "1;2" is stored as an empty element.
    wep_slot(e0, 2, "OPEN", {"0", "0", "0", "0"}, {"k1abc", nullopt, nullopt, nullopt}, "");
    // The port ";1812" makes the server unusable.
    eap_slot(e0, 3, "WPA", "TKIP", "", nullopt);
    power_pass(e0, "15");
    for (int m = 0; m < 4; ++m)
        filter(e0, m, "0", "");
    e0.commit();
    // Only element 1 of each RADIUS list changes. RekeyInterval element 2 keeps "r2" because slot
    // 2 is WEP, and element 3 is stored empty.
    EXPECT_EQ(e0.value_of("RADIUS_Server"), "s0;10.9.9.9;s2;s3");
    EXPECT_EQ(e0.value_of("RADIUS_Port"), "p0;1645;p2;p3");
    EXPECT_EQ(e0.value_of("RekeyInterval"), ";600;r2;");
    EXPECT_EQ(e0.value_of("DefaultKeyID"), "2;2;;2");

    // With no wlan1 options and no BssidNum stored, the count is only read.
    count_pass(e1, 0, nullopt, true);
    radio_pass(e1, 1, {});
    power_pass(e1, "15");
    e1.commit();
    expect_result(r, e0, e1);
}

}  // namespace
