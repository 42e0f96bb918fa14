// The passes of `wavecfg qcawifi`. Each takes the radio index r, which is at
// once the settings block (0 "2860", 1 "rtdev") and the UCI section
// (qcawifi.wlan0, qcawifi.wlan1). They read UCI one `uci get` at a time,
// write through the settings store (nvram_bufset, and set_nth_value_flash
// for single elements of per-SSID lists) and commit nothing: the command
// commits each radio once after its last pass. Store failures are ignored.
#pragma once

namespace qcawifi {

// WiFiOff, BssidNum (only when it changes) and the SKU switches; returns the
// number of VAPs whose enable value begins with '1'.
int count_pass(int r);
// Domain, mode, channel, widths, rates, HT/VHT keys and fixed defaults.
void radio_pass(int r);
// SSID<k>, HideSSID, NoForwarding, NoForwardingBTNBSSID.
void ssid_pass(int r);
// AuthMode, EncrypType, keys, pass phrases and RADIUS per security slot.
void security_pass(int r);
// TxPower and the RTS, beacon, DTIM and IGMP snooping options.
void power_pass(int r);
// AccessPolicy<m> and AccessControlList<m>.
void macfilter_pass(int r);

}  // namespace qcawifi
