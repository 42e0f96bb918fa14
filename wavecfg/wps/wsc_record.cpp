#include "wps/wsc_record.h"

#include <cstring>

namespace {

constexpr size_t PROFILE_COUNT_AT = 0;
constexpr size_t PROFILE_INDEX_AT = 4;
constexpr size_t CREDENTIALS_AT = 8;
constexpr size_t CREDENTIAL_SIZE = 116;
static_assert(CREDENTIALS_AT + WSC_CREDENTIAL_SLOTS * CREDENTIAL_SIZE == WSC_PROFILE_SIZE);

// Fields of one credential.
constexpr size_t SSID_AT = 4;
constexpr size_t AUTH_TYPE_AT = 36;
constexpr size_t ENCR_TYPE_AT = 38;
constexpr size_t KEY_AT = 40;
constexpr size_t KEY_LENGTH_AT = 104;
constexpr size_t KEY_INDEX_AT = 112;

template <typename T>
T field(const unsigned char *at)
{
    T v;
    memcpy(&v, at, sizeof v);
    return v;
}

// Text of a fixed field: up to its first NUL, at most `max` bytes.
void field_text(char *out, const unsigned char *at, size_t max)
{
    size_t n = 0;
    while (n < max && at[n] != '\0')
        ++n;
    memcpy(out, at, n);
    out[n] = '\0';
}

bool wpa_key(uint16_t encr)
{
    return encr == WSC_ENCR_TKIP || encr == WSC_ENCR_AES || encr == WSC_ENCR_TKIPAES;
}

WscCredential credential_at(const unsigned char *c)
{
    WscCredential cred{};
    field_text(cred.ssid, c + SSID_AT, WSC_SSID_SIZE);
    cred.auth = field<uint16_t>(c + AUTH_TYPE_AT);
    cred.encr = field<uint16_t>(c + ENCR_TYPE_AT);
    cred.key_length = field<uint16_t>(c + KEY_LENGTH_AT);
    cred.key_index = c[KEY_INDEX_AT];
    size_t len = wpa_key(cred.encr) ? (cred.key_length < WSC_KEY_SIZE ? cred.key_length : WSC_KEY_SIZE)
                                    : WSC_KEY_SIZE;
    // Either way a NUL inside the key ends the text: nothing behind it can
    // reach a setting or UCI.
    field_text(cred.key, c + KEY_AT, len);
    return cred;
}

}  // namespace

bool wsc_applied_credential(const unsigned char *record, int32_t &count, uint32_t &index,
                            WscCredential &cred)
{
    count = field<int32_t>(record + PROFILE_COUNT_AT);
    index = field<uint32_t>(record + PROFILE_INDEX_AT);
    // The applied index names one of the eight slots; anything else points
    // outside the record and is not used.
    if (index >= WSC_CREDENTIAL_SLOTS)
        return false;
    cred = credential_at(record + CREDENTIALS_AT + CREDENTIAL_SIZE * index);
    return true;
}
