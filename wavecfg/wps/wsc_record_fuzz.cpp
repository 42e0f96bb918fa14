// Fuzz target of the WSC profile record: the input fills a whole record
// (zero-padded or cut to its size, as the driver hands over a fixed block),
// and the applied credential read out of it is checked: terminated texts of
// at most their field's size, a key no longer than the key length asks for
// a WPA cipher, and a slot index inside the record.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "fuzz_check.h"
#include "wps/wsc_record.h"

namespace {

void check(bool ok, const char *what) { fuzz_check(ok, "wsc_record_fuzz", what); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    auto *record = static_cast<unsigned char *>(calloc(1, WSC_PROFILE_SIZE));
    memcpy(record, data, size < WSC_PROFILE_SIZE ? size : WSC_PROFILE_SIZE);
    int32_t count;
    uint32_t index;
    WscCredential cred;
    memset(&cred, 'x', sizeof cred);
    bool applied = wsc_applied_credential(record, count, index, cred);
    check(applied == (index < WSC_CREDENTIAL_SLOTS), "applied slot");
    if (applied) {
        check(memchr(cred.ssid, '\0', sizeof cred.ssid) != nullptr, "SSID unterminated");
        check(memchr(cred.key, '\0', sizeof cred.key) != nullptr, "key unterminated");
        bool wpa = cred.encr == WSC_ENCR_TKIP || cred.encr == WSC_ENCR_AES ||
                   cred.encr == WSC_ENCR_TKIPAES;
        if (wpa)
            check(strlen(cred.key) <= cred.key_length, "key longer than its length");
    }
    free(record);
    return 0;
}
