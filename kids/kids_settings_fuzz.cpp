// Fuzz target of the global settings file: the input is the file. A flag
// changes only when the file holds its "KEY=" followed by a number, and
// then to a value that text gives; anything else leaves it as it was. The
// rule for new devices is allow unless a "NewDevices=" line names another.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "fuzz_check.h"
#include "kids.h"
#include "kids_fuzz_dir.h"

namespace {

void check(bool ok, const char *what) { fuzz_check(ok, "kids_settings_fuzz", what); }

// The input holds key followed by a decimal number (strtol's form).
bool has_number_after(const std::string &text, const char *key)
{
    for (size_t at = text.find(key); at != std::string::npos; at = text.find(key, at + 1)) {
        const char *p = text.c_str() + at + strlen(key);
        char *end;
        (void)strtol(p, &end, 10);
        if (end != p)
            return true;
    }
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    kids_dir = kids_fuzz_dir();
    kids_fuzz_file("global_settings", data, size);
    const std::string text(reinterpret_cast<const char *>(data), size);

    constexpr int32_t kBefore = 0x5a5a5a5a;
    global_timer_on = kBefore;
    global_schedule_on = kBefore;
    read_global_settings();
    if (global_timer_on != kBefore)
        check(has_number_after(text, "TimerOn="), "TimerOn changed without a number");
    if (global_schedule_on != kBefore)
        check(has_number_after(text, "ScheduleOn="), "ScheduleOn changed without a number");
    // The rule for new devices: allow unless a line names limit or hold.
    if (global_new_devices == NEW_LIMIT)
        check(text.find("NewDevices=limit") != std::string::npos, "limit without its line");
    else if (global_new_devices == NEW_HOLD)
        check(text.find("NewDevices=hold") != std::string::npos, "hold without its line");
    else
        check(global_new_devices == NEW_ALLOW, "a rule that is none of the three");
    if (global_new_devices != NEW_LIMIT)
        check(global_new_device_limit == 0, "a limit outside the limit rule");
    return 0;
}
