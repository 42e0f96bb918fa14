// wavecfg security 2_4G|5G: authentication mode, cipher and keys of the
// radio's three SSIDs from UCI `wireless` into its settings block, with
// RADIUS switched off, then committed to flash.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "commands.h"
#include "libutils.h"
#include "nvram/nvram_env.h"
#include "radio/quick.h"
#include "radio/radius_secret.h"
#include "uci/uci_read.h"
#include "util.h"

namespace {

// What one `encryption` value makes of an SSID. The writes happen in the
// order of the fields: cipher step or WEP key step, AuthMode, EncrypType,
// WPAPSK<n>, the PMF keys, WscModeOption.
struct EncryptionRow {
    const char *encryption;
    const char *cipher;       // cipher step with this EncrypType; null: none
    bool wep_key;             // WEP key step (Key1Type, DefaultKeyID, Key1Str<n>)
    const char *auth_mode;
    const char *encryp_type;  // EncrypType after AuthMode; null: none
    bool psk;                 // WPAPSK<n> = psk_value
    bool pmf_off;             // PMFMFPC, PMFMFPR, PMFSHA256 = "0"
    bool wps_off;             // WscModeOption = "0" (WPS cannot do WEP)
};

constexpr EncryptionRow ENCRYPTIONS[] = {
    {"wep-shared", nullptr, true, "WEPAUTO", "WEP", false, false, true},
    {"psk+tkip", "TKIP", false, "WPAPSK", nullptr, true, false, false},
    {"psk2+ccmp", "AES", false, "WPA2PSK", nullptr, true, true, false},
    {"psk2+tkip+ccmp", "TKIPAES", false, "WPAPSKWPA2PSK", nullptr, true, false, false},
};

// Every other value, the empty text included.
constexpr EncryptionRow OPEN = {"", nullptr, false, "OPEN", "NONE", false, false, false};

const EncryptionRow &encryption_of(const char *value)
{
    for (const EncryptionRow &row : ENCRYPTIONS)
        if (strcmp(value, row.encryption) == 0)
            return row;
    return OPEN;
}

void cipher_step(int radio, int field, const char *cipher)
{
    set_list_field(radio, field, "EncrypType", cipher);
    set_list_field(radio, field, "DefaultKeyID", "2");
    set_list_field(radio, field, "RekeyInterval", "3600");
    set_list_field(radio, field, "RekeyMethod", "TIME");
    set_list_field(radio, field, "IEEE8021X", "0");
}

void wep_key_step(int radio, int field, const char *section)
{
    // Kept across the list writes, whatever its length.
    char *copy = strdup(uci_read("uci get wireless.%s.key1 2>/dev/null", section));
    const char *key1 = copy ? copy : "";

    // "s:" marks an ASCII key; anything else is taken as hexadecimal digits.
    bool ascii = strncmp(key1, "s:", 2) == 0;
    set_list_field(radio, field, "Key1Type", ascii ? "1" : "0");
    set_list_field(radio, field, "DefaultKeyID", "1");
    nvram_bufset(radio, racat("Key1Str", field + 1), ascii ? key1 + 2 : key1);
    free_all(1, copy);
}

void ssid_security(int radio, int field, const char *section, const char *secret)
{
    set_list_field(radio, field, "IEEE8021X", "0");
    set_list_field(radio, field, "RADIUS_Server", "0");
    set_list_field(radio, field, "RADIUS_Port", "1812");
    nvram_bufset(radio, racat("RADIUS_Key", field + 1), secret);

    const EncryptionRow &row =
        encryption_of(uci_read("uci get wireless.%s.encryption 2>/dev/null", section));

    if (row.cipher)
        cipher_step(radio, field, row.cipher);
    if (row.wep_key)
        wep_key_step(radio, field, section);
    set_list_field(radio, field, "AuthMode", row.auth_mode);
    if (row.encryp_type)
        set_list_field(radio, field, "EncrypType", row.encryp_type);
    if (row.psk) {
        const char *psk = uci_read("uci get wireless.%s.psk_value 2>/dev/null", section);
        nvram_bufset(radio, racat("WPAPSK", field + 1), psk);
    }
    if (row.pmf_off) {
        set_list_field(radio, field, "PMFMFPC", "0");
        set_list_field(radio, field, "PMFMFPR", "0");
        set_list_field(radio, field, "PMFSHA256", "0");
    }
    if (row.wps_off)
        nvram_bufset(radio, "WscModeOption", "0");
}

}  // namespace

void read_radius_secret(const char *path, char *out, size_t size)
{
    if (size == 0)
        return;
    out[0] = '\0';
    if (FILE *f = fopen(path, "re")) {
        if (!fgets(out, static_cast<int>(size), f))
            out[0] = '\0';
        fclose(f);
    }
    size_t len = strcspn(out, "\n");
    if (len > 0 && out[len - 1] == '\r' && out[len] == '\n')
        len--;
    out[len] = '\0';
    if (len == 0)
        copy_text(out, RADIUS_SECRET_DEFAULT, size);
}

int cmd_security(int argc, char **argv)
{
    int radio = quick_radio_or_hint(argc > 1 ? argv[1] : nullptr);
    if (radio < 0)
        return 0;

    char secret[RADIUS_SECRET_MAX];
    read_radius_secret(RADIUS_SECRET_FILE, secret, sizeof secret);

    nvram_bufset(radio, "AutoProvisionEn", "0");
    for (int i = 0; i < QUICK_SSID_COUNT; i++)
        ssid_security(radio, i, QUICK_SECTIONS[radio].ssid[i], secret);
    nvram_commit(radio);
    return 0;
}
