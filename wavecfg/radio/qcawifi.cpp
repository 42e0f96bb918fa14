// wavecfg qcawifi: regenerates the complete driver profile of both radios
// from UCI `qcawifi`. All passes of a radio run before the next radio, and
// each radio is committed to flash once, after its last pass. No arguments,
// no output, status 0.
#include "commands.h"
#include "nvram/nvram_env.h"
#include "radio/qcawifi_passes.h"

namespace {

constexpr int RADIO_COUNT = 2;

// The passes after the SSID count, in the order they run.
constexpr void (*PASSES[])(int) = {
    qcawifi::radio_pass,
    qcawifi::ssid_pass,
    qcawifi::security_pass,
    qcawifi::power_pass,
    qcawifi::macfilter_pass,
};

}  // namespace

int cmd_qcawifi(int, char **)
{
    for (int r = 0; r < RADIO_COUNT; ++r) {
        qcawifi::count_pass(r);  // the count itself is not needed here
        for (auto pass : PASSES)
            pass(r);
        nvram_commit(r);
    }
    return 0;
}
