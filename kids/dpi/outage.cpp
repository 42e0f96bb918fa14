/*
 * Tells, for each try, whether the console should hear that a failure began, goes on or ended,
 * keeping that state in the caller's Outage.
 */
#include "outage.h"

#include <ctime>

OutageNews outage_news(Outage &o, bool failed, uint32_t now)
{
    if (!failed) {
        bool was_down = o.down;
        o.down = false;
        return was_down ? OutageNews::back : OutageNews::none;
    }
    // Unsigned subtraction keeps the hour across a wrap: 0x10 - 0xFFFFFFF0 is 0x20.
    if (o.down && now - o.told < OUTAGE_REPEAT)
        return OutageNews::none;
    o.down = true;
    o.told = now;
    return OutageNews::failing;
}

OutageNews outage_news(Outage &o, bool failed)
{
    // The clock matters only to a failure.
    timespec ts{};
    if (failed)
        clock_gettime(CLOCK_MONOTONIC, &ts);
    return outage_news(o, failed, static_cast<uint32_t>(ts.tv_sec));
}
