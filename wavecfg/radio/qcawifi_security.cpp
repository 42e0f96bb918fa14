// Security pass of wavecfg qcawifi: per security slot, the authentication
// mode, cipher, WEP keys, WPA pass phrase and RADIUS server of one VAP.
//
// Slot s counts the VAPs that are on by the SSID pass's rule, so element s
// of every list belongs to SSID<s+1>. Per-SSID lists are written one element
// at a time (set_list_field), so elements of slots this run does not reach
// keep their values; a UCI value holding ';' is written as the empty text.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "libutils.h"
#include "nvram/nvram_env.h"
#include "radio/qcawifi_map.h"
#include "radio/qcawifi_passes.h"
#include "uci/uci_read.h"
#include "util.h"

namespace qcawifi {

namespace {

constexpr const char *KEY_TYPES[WEP_KEYS] = {"Key1Type", "Key2Type", "Key3Type", "Key4Type"};

void reset_key_types(int r, int s)
{
    for (const char *key : KEY_TYPES)
        set_list_field(r, s, key, "0");
}

// Key types, key texts and default key of a WEP VAP. `length_text` holds the
// key lengths ("64_128_64_64"); a key whose length is missing or unusable
// reads as empty, and an empty key text leaves its KeyKStrN as it was.
void wep_keys(int r, int j, int s, const char *length_text)
{
    char default_key[DEFAULT_KEY_MAX + 1];
    copy_text(default_key,
              uci_read("uci get qcawifi.wlan%d.vap%d_wep_default_key 2>/dev/null", r, j),
              sizeof default_key);

    char lengths[WEP_KEYS][LENGTH_MAX + 1];
    int count = split_wep_lengths(length_text, lengths);

    for (int k = 1; k <= WEP_KEYS; ++k) {
        bool ascii = strcmp(uci_read("uci get qcawifi.wlan%d.vap%d_wep_display_key_%d 2>/dev/null",
                                     r, j, k),
                            "ascii") == 0;
        set_list_field(r, s, KEY_TYPES[k - 1], ascii ? "1" : "0");

        // The length becomes part of a shell command line: only a plain
        // token of letters and digits is ever put there.
        const char *length = k <= count ? lengths[k - 1] : "";
        if (!usable_key_length(length))
            continue;
        const char *key = uci_read("uci get qcawifi.wlan%d.vap%d_wep%s_key_%d", r, j, length, k);
        if (key[0] == '\0')
            continue;
        char name[32];
        snprintf(name, sizeof name, "Key%dStr%d", k, s + 1);
        nvram_bufset(r, name, key);
    }
    set_list_field(r, s, "DefaultKeyID", default_key);
}

void wpa_settings(int r, int j, int s, const char *cipher)
{
    if (const char *encryp = cipher_for(cipher))
        set_list_field(r, s, "EncrypType", encryp);
    // Our copy: the library may reuse the storage of the read while it
    // writes DefaultKeyID.
    char *rekey = strdup(uci_read("uci get qcawifi.wlan%d.vap%d_gkey_rekey_time 2>/dev/null", r, j));
    set_list_field(r, s, "DefaultKeyID", "2");
    set_list_field(r, s, "RekeyInterval", rekey ? rekey : "");
    set_list_field(r, s, "RekeyMethod", "TIME");
    set_list_field(r, s, "IEEE8021X", "0");
    free_all(1, rekey);
}

// RADIUS server, port and secret; nothing when the option is empty, lacks
// one of its three parts or has a ';' in the server or the port.
void radius_settings(int r, int j, int s)
{
    char value[RADIUS_MAX + 1];
    copy_text(value, uci_read("uci get qcawifi.wlan%d.vap%d_eap_radius_server_0 2>/dev/null", r, j),
              sizeof value);
    RadiusParts parts;
    if (value[0] == '\0' || !split_radius(value, &parts))
        return;
    set_list_field(r, s, "RADIUS_Server", parts.server);
    set_list_field(r, s, "RADIUS_Port", parts.port);
    nvram_bufset(r, racat("RADIUS_Key", s + 1), parts.secret);
    set_list_field(r, s, "session_timeout_interval", "120");
    update_flash_8021x(r);
}

void vap_security(int r, int j, int s, const char *security, const char *cipher)
{
    const SecurityRow *row = security_for(security);
    if (row == nullptr) {
        set_list_field(r, s, "AuthMode", "OPEN");
        set_list_field(r, s, "EncrypType", "NONE");
        set_list_field(r, s, "DefaultKeyID", "2");
        reset_key_types(r, s);
        return;
    }
    switch (row->branch) {
    case Branch::Wep: {
        // "wep_open" alone has no lengths: never read past its end.
        size_t len = strlen(security);
        wep_keys(r, j, s, security + (row->lengths_at < len ? row->lengths_at : len));
        set_list_field(r, s, "AuthMode", row->auth_mode);
        set_list_field(r, s, "EncrypType", "WEP");
        break;
    }
    case Branch::Psk:
        wpa_settings(r, j, s, cipher);
        set_list_field(r, s, "AuthMode", row->auth_mode);
        nvram_bufset(r, racat("WPAPSK", s + 1),
                     uci_read("uci get qcawifi.wlan%d.vap%d_psk_pass_phrase 2>/dev/null", r, j));
        reset_key_types(r, s);
        break;
    case Branch::Eap:
        wpa_settings(r, j, s, cipher);
        set_list_field(r, s, "AuthMode", row->auth_mode);
        radius_settings(r, j, s);
        set_list_field(r, s, "PMKCachePeriod", "10");
        set_list_field(r, s, "PreAuth", "0");
        reset_key_types(r, s);
        break;
    }
}

}  // namespace

void security_pass(int r)
{
    int s = 0;
    for (int j = 0; j < VAP_COUNT; ++j) {
        if (!vap_enabled(uci_read("uci get qcawifi.wlan%d.vap%d_enable 2>/dev/null", r, j)))
            continue;
        char security[SECURITY_MAX + 1];
        copy_text(security, uci_read("uci get qcawifi.wlan%d.vap%d_security 2>/dev/null", r, j),
                  sizeof security);
        char cipher[CIPHER_MAX + 1];
        copy_text(cipher, uci_read("uci get qcawifi.wlan%d.vap%d_psk_cipher_type 2>/dev/null", r, j),
                  sizeof cipher);
        vap_security(r, j, s, security, cipher);
        ++s;
    }
}

}  // namespace qcawifi
