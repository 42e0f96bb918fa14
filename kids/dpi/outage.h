// How often the daemon tells of a part of the DPI engine it cannot reach.
//
// The pass asks for the engine's user list and its device database once a
// second; a router without the engine (or with its database missing) would
// otherwise repeat the same console line every second. An outage is told
// when it begins, again at most once an hour while it lasts, and once when
// it ends.
#pragma once

#include <cstdint>

constexpr uint32_t OUTAGE_REPEAT = 3600;  // seconds between reminders

struct Outage {
    bool down = false;
    uint32_t told = 0;  // monotonic second of the last line about it
};

enum class OutageNews { none, failing, back };

// What to tell of one try at now (monotonic seconds) that worked or not.
OutageNews outage_news(Outage &o, bool failed, uint32_t now);

// The same at the monotonic clock's current second (read for a failure
// only).
OutageNews outage_news(Outage &o, bool failed);
