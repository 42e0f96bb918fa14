// wlan_wps: the PIN method of WPS and the outcome of an exchange.
//
// Sub-command handlers of `wavecfg wps`: token 0 is the band, token 1 the
// sub-command word, their own arguments follow. All return 0.
#pragma once

// wavecfg wps BAND pin_start PIN: checked PIN to the access-point interface
// of one radio (or both for any other band token), stored and committed in
// WscVendorPinCode, start signal, driver configuration rebuilt.
int wps_pin_start(int argc, char **argv);
// wavecfg wps BAND get_pincode: the device PIN from the driver on standard
// output, eight digits, no line end; "0" when the driver has none.
int wps_get_pincode(int argc, char **argv);
// wavecfg wps BAND wps_restult: "1" or "0" into /var/tmp/wps_result.
int wps_result(int argc, char **argv);

// The line of wlan_wps.cpp that writes get_wifi_pin_code's console error
// "wlan_wps.cpp:get_wifi_pin_code:LINE:ioctl error", which carries it (a
// unit test checks it); a message that moves changes its number here.
constexpr int WPS_PIN_IOCTL_ERROR_LINE = 129;

// getWscStatus() of an interface whose last exchange completed.
constexpr int WSC_STATUS_COMPLETED = 34;

// The WPS PIN check: at most eight decimal digits whose value, as eight
// digits with leading zeros, passes the checksum. The empty PIN passes.
bool wps_pin_valid(const char *pin);

// Signals that tell nvram_daemon which radio started an exchange; radio -1
// is both. Shared with pbc_start.
void wps_start_signal(int radio);
