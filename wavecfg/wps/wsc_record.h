// The WSC profile record getWscProfile() fills, in the platform's byte
// order, and the credential read out of it (module wps_profile).
#pragma once

#include <cstddef>
#include <cstdint>

constexpr size_t WSC_PROFILE_SIZE = 936;
constexpr uint32_t WSC_CREDENTIAL_SLOTS = 8;
constexpr size_t WSC_SSID_SIZE = 32;
constexpr size_t WSC_KEY_SIZE = 64;

// Encryption types whose key is used for its key-length bytes.
constexpr uint16_t WSC_ENCR_TKIP = 0x0004;
constexpr uint16_t WSC_ENCR_AES = 0x0008;
constexpr uint16_t WSC_ENCR_TKIPAES = 0x000C;

// The credential the client applied, as the import uses it.
struct WscCredential {
    char ssid[WSC_SSID_SIZE + 1];
    uint16_t auth;
    uint16_t encr;
    char key[WSC_KEY_SIZE + 1];  // WPA: key-length bytes; WEP: up to the NUL
    uint16_t key_length;
    uint8_t key_index;
};

// The profile count, the applied index and the credential in that slot of a
// whole record (WSC_PROFILE_SIZE bytes). False, credential untouched, when
// the index names no slot.
bool wsc_applied_credential(const unsigned char *record, int32_t &count, uint32_t &index,
                            WscCredential &cred);
