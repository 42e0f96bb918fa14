/*
 * Reads a radio's interface-name option from UCI, giving the empty name unless ifname_ok accepts
 * the value within RADIO_IFNAME_MAX.
 */
#include "radio_ifname.h"

#include "uci_read.h"
#include "util.h"

RadioIfname radio_ifname(int radio, const char *option)
{
    RadioIfname name{};
    const char *value = uci_read("uci get qcawifi.wlan%d.%s", radio, option);
    if (ifname_ok(value, RADIO_IFNAME_MAX))
        copy_text(name.text, value, sizeof name.text);
    return name;
}
