// Fuzz target of the UCI values the commands parse: the input is one option
// value as `uci get` prints it (up to its first NUL byte), handed to every
// conversion the commands make of such values: the mapping lookups, numbers,
// WEP key lengths, the RADIUS server option, MAC lists, and ';' lists read
// and rewritten element by element in a settings block (through the store
// and the simulated device). Each result is checked against its contract.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "fuzz_sim_root.h"
#include "libutils.h"
#include "nvram/nvram_env.h"
#include "radio/qcawifi_map.h"
#include "util.h"

namespace {

void check(bool ok, const char *what)
{
    if (!ok) {
        fprintf(stderr, "qcawifi_map_fuzz: %s\n", what);
        abort();
    }
}

bool terminated_within(const char *text, size_t size) { return memchr(text, '\0', size) != nullptr; }

void lookups(const char *v)
{
    using namespace qcawifi;
    check(domain_for(v).code != nullptr, "domain row without code");
    mode_group(v);
    basic_rate(v);
    find_rate(VHT_RATES, v);
    for (int radio = 0; radio < 2; radio++) {
        const char *ht = nullptr, *vht = nullptr;
        channel_widths(radio, v, &ht, &vht);
    }
    if (const SecurityRow *row = security_for(v))
        check(strncmp(row->keyword, v, row->compared) == 0, "security row does not begin the value");
    cipher_for(v);
    mac_policy(v);
    check(tx_power_percent(v) != nullptr, "no TxPower");
    dec(v);
    check_nvram_id(v);
}

void pieces(const char *v)
{
    using namespace qcawifi;
    char lengths[WEP_KEYS][LENGTH_MAX + 1];
    int n = split_wep_lengths(v, lengths);
    check(n >= 0 && n <= WEP_KEYS, "WEP length count");
    for (int i = 0; i < n; i++) {
        check(terminated_within(lengths[i], sizeof lengths[i]) && lengths[i][0] &&
                  !strchr(lengths[i], '_'),
              "WEP length piece");
        usable_key_length(lengths[i]);
    }

    RadiusParts parts;
    if (split_radius(v, &parts))
        for (const char *p : {parts.server, parts.port, parts.secret})
            check(terminated_within(p, RADIUS_MAX + 1) && *p && !strchr(p, '/'), "RADIUS part");

    for (size_t size : {size_t{1}, size_t{18}, MACLIST_MAX + 1}) {
        char acl[MACLIST_MAX + 1];
        memset(acl, 'x', sizeof acl);
        acl_from_maclist(v, acl, size);
        check(terminated_within(acl, size) && !strchr(acl, ' '), "access list");
        // A list that fits is whole; a longer one is cut where an address
        // ends: before a blank of the value, never inside an address.
        size_t n = strlen(acl), vlen = strlen(v);
        if (vlen < size)
            check(n == vlen, "access list that fits");
        else
            check(n < size && (n == 0 || v[n] == ' '), "access list cut");
        for (size_t i = 0; i < n; i++)
            check(acl[i] == (v[i] == ' ' ? ';' : v[i]), "access list text");
    }
}

// The value as a ';' list: each element reads back as it was cut, and
// rewriting one element in the block leaves the others as they were.
void lists(const char *v, size_t len)
{
    char out[64];
    for (int i = 0; i < 5; i++)
        if (get_nth_value(i, v, ';', out, sizeof out) == 0)
            check(terminated_within(out, sizeof out), "list element");

    int index = static_cast<int>(len % 4);
    if (nvram_bufset(0, "AuthMode", v) != 0)
        return;  // the device refused it (too long for the block)
    std::string before = nvram_bufget(0, "AuthMode");
    if (set_nth_value_flash(0, index, "AuthMode", "FUZZ") != 0)
        return;
    std::string after = nvram_bufget(0, "AuthMode");
    check(get_nth_value(index, after.c_str(), ';', out, sizeof out) == 0 &&
              strcmp(out, "FUZZ") == 0,
          "rewritten element does not read back");
    for (int i = 0; i < 4; i++) {
        if (i == index)
            continue;
        char was[64], is[64];
        bool had = get_nth_value(i, before.c_str(), ';', was, sizeof was) == 0;
        bool has = get_nth_value(i, after.c_str(), ';', is, sizeof is) == 0;
        if (had && strlen(was) < sizeof was - 1)
            check(has && strcmp(was, is) == 0, "another element changed");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz_sim_root();
    std::string value(reinterpret_cast<const char *>(data), size);
    value.resize(strnlen(value.c_str(), value.size()));
    lookups(value.c_str());
    pieces(value.c_str());
    lists(value.c_str(), value.size());
    nvram_close(0);
    return 0;
}
