/*
 * Maps UCI option texts to driver values through the constant tables and splits list-like texts
 * into caller buffers, with no UCI or store access. Lookups mostly compare whole strings
 * case-sensitively and fall back to a default row or value, or to null; security_for and
 * mac_policy compare only a per-row prefix length. The splitters cut overlong pieces to fixed
 * capacities rather than write past them.
 */
#include "radio/qcawifi_map.h"

#include <cctype>
#include <cstring>
#include <iterator>

#include "util.h"

namespace qcawifi {

namespace {

bool same(const char *a, const char *b) { return strcmp(a, b) == 0; }

bool begins(const char *text, const char *prefix)
{
    // An empty prefix matches any text, since strncmp with length 0 returns 0.
    return strncmp(text, prefix, strlen(prefix)) == 0;
}

}  // namespace

bool vap_enabled(const char *enable) { return enable[0] == '1'; }

const DomainRow &domain_for(const char *code)
{
    for (const DomainRow &row : DOMAINS)
        if (same(row.code, code))
            return row;
    return DOMAIN_OTHER;
}

ModeGroup mode_group(const char *mode)
{
    for (const char *m : LEGACY_MODES)
        if (same(m, mode))
            return ModeGroup::Legacy;
    for (const char *m : HT_MODES)
        if (same(m, mode))
            return ModeGroup::Ht;
    return ModeGroup::Vht;
}

const char *basic_rate(const char *mode)
{
    for (const Setting &row : BASIC_RATES)
        if (same(row.key, mode))
            return row.value;
    return BASIC_RATE_OTHER;
}

const char *find_rate(const RateRow *rows, size_t count, const char *name)
{
    const char *value = nullptr;
    for (size_t i = 0; i < count; ++i)
        if (same(rows[i].name, name))
            value = rows[i].value;
    return value;
}

void channel_widths(int radio, const char *protection, const char **ht_bw,
                    const char **vht_bw)
{
    *ht_bw = WIDTH_OTHER;
    *vht_bw = WIDTH_OTHER;
    const WidthRow *rows = radio == 0 ? WIDTHS_24G : WIDTHS_5G;
    size_t count = radio == 0 ? std::size(WIDTHS_24G) : std::size(WIDTHS_5G);
    for (size_t i = 0; i < count; ++i) {
        if (same(rows[i].protection, protection)) {
            *ht_bw = rows[i].ht_bw;
            *vht_bw = rows[i].vht_bw;
            return;
        }
    }
}

const SecurityRow *security_for(const char *security)
{
    for (const SecurityRow &row : SECURITY_MODES)
        if (strncmp(security, row.keyword, row.compared) == 0)
            return &row;
    return nullptr;
}

const char *cipher_for(const char *cipher)
{
    for (const Setting &row : CIPHERS)
        if (same(row.key, cipher))
            return row.value;
    return nullptr;
}

int split_wep_lengths(const char *text, char (*lengths)[LENGTH_MAX + 1])
{
    int count = 0;
    // Stops after WEP_KEYS pieces, so "1_2_3_4_5" yields four and drops the fifth.
    while (*text != '\0' && count < WEP_KEYS) {
        size_t n = strcspn(text, "_");
        // Empty pieces from "__" or a '_' at either end are skipped, not counted: "64__128" gives
        // two lengths.
        if (n > 0) {
            size_t kept = n < LENGTH_MAX ? n : LENGTH_MAX;
            memcpy(lengths[count], text, kept);
            lengths[count][kept] = '\0';
            ++count;
        }
        text += n;
        if (*text == '_')
            ++text;
    }
    return count;
}

bool usable_key_length(const char *length)
{
    if (*length == '\0')
        return false;
    for (; *length != '\0'; ++length)
        if (!isalnum(static_cast<unsigned char>(*length)))
            return false;
    return true;
}

bool split_radius(const char *value, RadiusParts *parts)
{
    char *fields[3] = {parts->server, parts->port, parts->secret};
    for (char *field : fields) {
        // Skipping '/' before each part makes runs of separators, and a leading one, count as one:
        // "a//b" reads like "a/b".
        value += strspn(value, "/");
        size_t n = strcspn(value, "/");
        // A ';' is allowed only in the secret; text after the third part is dropped, so "a/b/c/d"
        // keeps secret "c".
        if (n == 0 || (field != parts->secret && memchr(value, ';', n)))
            return false;
        // The value is at most RADIUS_MAX long, so every part fits.
        size_t kept = n < RADIUS_MAX ? n : RADIUS_MAX;
        memcpy(field, value, kept);
        field[kept] = '\0';
        value += n;
    }
    return true;
}

const char *mac_policy(const char *filter)
{
    for (const PolicyRow &row : MAC_POLICIES)
        if (strncmp(filter, row.prefix, row.compared) == 0)
            return row.policy;
    return MAC_POLICY_NONE;
}

void acl_from_maclist(const char *maclist, char *out, size_t size)
{
    if (size == 0)
        return;
    // strnlen never reads past size bytes; len == size means the list and its terminator do not
    // fit.
    size_t len = strnlen(maclist, size);
    if (len == size) {
        // Too long: cut at the last blank within the room or right after it
        // (either ends a whole address), then drop the blanks before the cut.
        len = size - 1;
        // Starts at index size-1, which may be a blank just past the room and then ends the last
        // address; with no blank at all, len reaches 0 and the output is empty.
        while (len > 0 && maclist[len] != ' ')
            --len;
        while (len > 0 && maclist[len - 1] == ' ')
            --len;
    }
    for (size_t i = 0; i < len; ++i)
        out[i] = maclist[i] == ' ' ? ';' : maclist[i];
    out[len] = '\0';
}

const char *tx_power_percent(const char *txpower)
{
    for (const PowerRow &row : TX_POWER) {
        bool applies = false;
        // The first row in table order that applies wins: AtLeast rows compare dec()'s number, the
        // others test any of their non-null prefixes.
        if (row.test == PowerTest::AtLeast) {
            applies = dec(txpower) >= row.at_least;
        } else {
            for (const char *prefix : row.prefixes)
                if (prefix != nullptr && begins(txpower, prefix))
                    applies = true;
        }
        if (applies)
            return row.percent;
    }
    return TX_POWER_OTHER;
}

}  // namespace qcawifi
