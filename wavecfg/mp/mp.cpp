// mp: manufacturing commands.
//   wavecfg mp <country|channel|macaddress> [up to four arguments]
// They write what the factory sets once per device straight from their
// arguments: no UCI but the radios' interface names.
#include <cctype>
#include <cstring>

#include "cmdtable.h"
#include "commands.h"
#include "libutils.h"
#include "nvram/nvram_env.h"
#include "uci/radio_ifname.h"
#include "util.h"

namespace {

struct Country {
    const char *domain;
    const char *code;
};

constexpr Country kCountries[] = {
    {"0x10", "US"},
    {"0x3A", "US"},
    {"0x41", "JP"},
    {"0x30", "FR"},
    {"0x50", "TW"},
};

// Help text only: the region number given to `channel` is stored as typed.
constexpr const char *kRegions24[] = {
    "2.4G Regio  |  channel\n",
    "  0\t    |\t1-11\n",
    "  1\t    |\t1-13\n",
    "  2\t    |\t10-11\n",
    "  3\t    |\t10-13\n",
    "  4\t    |\t14\n",
    "  5\t    |\t1-14 all active scan\n",
    "  6\t    |\t3-9\n",
    "  7\t    |\t5-13\n",
    "  31\t    |\t1-11 active scan, 12-14 passive scan\n",
    "  32\t    |\t1-11 active scan, 12-14 passive scan\n",
    "  33\t    |\t1-14 all active scan, 14 b mode only\n",
};

constexpr const char *kRegions5[] = {
    "5G Regio  | support channe\n",
    "  0\t  | Ch36~64, Ch149~165\n",
    "  1\t  | Ch36~64, Ch100~140\n",
    "  2\t  | Ch36~64\n",
    "  3\t  | Ch52~64, Ch149~161\n",
    "  4\t  | Ch149~165\n",
    "  5\t  | Ch149~161\n",
    "  6\t  | Ch36~48\n",
    "  7\t  | Ch36~64, Ch100~140, Ch149~165\n",
    "  8\t  | Ch52~64\n",
    "  9\t  | Ch36~64, Ch100~116, Ch132~140, Ch149~165\n",
    "  10\t  | Ch36~48, Ch149~165\n",
    "  11\t  | Ch36~64, Ch100~120, Ch149~161\n",
    "  12\t  | Ch149~161\n",
    "  13\t  | Ch52~64, Ch100~140, Ch149~161\n",
    "  14\t  | Ch36~64, Ch100~116, Ch136~140, Ch149~165\n",
    "  15\t  | Ch149~165\n",
    "  16\t  | Ch52~64, Ch149~165\n",
    "  17\t  | Ch36~48, Ch149~161\n",
    "  18\t  | Ch36~64, Ch100~116, Ch132~140\n",
    "  19\t  | Ch56~64, Ch100~140, Ch149~161\n",
    "  20\t  | Ch36~64, Ch100~124, Ch149~161\n",
    "  21\t  | Ch36~64, Ch100~140, Ch149~161\n",
};

// The mp family's own band words: "2.4G" is radio 0, "5G" radio 1.
int mp_radio(const char *band)
{
    if (strcmp(band, "2.4G") == 0)
        return 0;
    if (strcmp(band, "5G") == 0)
        return 1;
    return -1;
}

// The handlers get the sub-command word as token 0.
int mp_country(int argc, char **argv)
{
    if (argc == 2) {
        for (const Country &c : kCountries) {
            if (strcmp(argv[1], c.domain) != 0)
                continue;
            nvram_bufset(0, "CountryCode", c.code);
            nvram_bufset(1, "CountryCode", c.code);
            nvram_commit(0);
            nvram_commit(1);
            return 0;
        }
    }
    console_write("./wavecfg mp country 0x3A\n");
    for (const Country &c : kCountries)
        console_printf("domain:%s country:%s \n", c.domain, c.code);
    return 0;
}

// The region key of each radio's block.
constexpr const char *kRegionKeys[] = {"CountryRegion", "CountryRegionABand"};

int mp_channel(int argc, char **argv)
{
    int radio = argc == 3 ? mp_radio(argv[1]) : -1;
    if (radio >= 0) {
        nvram_bufset(radio, kRegionKeys[radio], argv[2]);
        nvram_commit(radio);
        return 0;
    }
    console_write("./wavecfg  mp channel 2.4G 0\n");
    for (const char *line : kRegions24)
        console_write(line);
    console_write("\n");
    for (const char *line : kRegions5)
        console_write(line);
    return 0;
}

constexpr const char *kMacExample = "./wavecfg  mp macaddress 2.4G 00:18:11:22:33:55\n";

// Six groups of one or two hexadecimal digits, separated by ':'; whatever
// follows the sixth group is ignored.
bool split_mac(const char *text, char groups[6][3])
{
    const char *p = text;
    for (int i = 0; i < 6; ++i) {
        size_t n = 0;
        while (isxdigit(static_cast<unsigned char>(p[n])))
            ++n;
        if (n < 1 || n > 2)
            return false;
        memcpy(groups[i], p, n);
        groups[i][n] = '\0';
        p += n;
        if (i < 5) {
            if (*p != ':')
                return false;
            ++p;
        }
    }
    // The sixth group ends where a ':' (a seventh group) or the text does.
    return *p == '\0' || *p == ':';
}

// Each EEPROM word holds the earlier octet of its pair in the low byte.
int mp_macaddress(int argc, char **argv)
{
    int radio = argc == 3 ? mp_radio(argv[1]) : -1;
    if (radio < 0) {
        console_write(kMacExample);
        return 0;
    }
    RadioIfname ifname = radio_ifname(radio, "vap0_ifname");
    char o[6][3];
    if (!split_mac(argv[2], o)) {
        console_write(kMacExample);
        return 0;
    }
    // No interface (option missing, or not a plain name): no EEPROM to write.
    if (!*ifname.text)
        return 0;
    static constexpr int kWords[] = {4, 6, 8};
    for (int w = 0; w < 3; ++w)
        do_system("iwpriv %s e2p %d=%s%s", ifname.text, kWords[w], o[2 * w + 1], o[2 * w]);
    return 0;
}

// Country and channel write their arguments; only the MAC address needs the
// interface name from UCI.
constexpr CommandEntry kMpCommands[] = {
    {"country", "wireless country code", mp_country, UciUse::none},
    {"channel", "2.4G/5G support channel", mp_channel, UciUse::none},
    {"macaddress", "2.4G/5G mac address", mp_macaddress, UciUse::reads},
    {nullptr, nullptr, nullptr},
};

// No help token and no hint: a missing sub-command or more than six tokens
// print the usage text alone.
constexpr CommandFamily kMp{
    .rows = kMpCommands,
    .min_tokens = 2,
    .max_tokens = 6,
    .match_token = 1,
};

}  // namespace

int cmd_mp(int argc, char **argv) { return dispatch_family(kMp, argc, argv); }
