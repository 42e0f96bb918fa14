// The band argument and the UCI sections of the quick radio commands
// (basic, security).
#pragma once

// The hint of basic and security for a missing or unknown band.
constexpr const char BAND_HINT[] = "please input 2_4G or 5G\n";

// Radio index of the band token of basic/security ("2_4G" -> block "2860",
// "5G" -> block "rtdev"); -1 for a missing or any other token.
int quick_band_radio(const char *token);

// UCI `wireless` sections of a radio: the radio's own and its three SSIDs',
// SSID 1 first. Indexed by radio.
constexpr int QUICK_SSID_COUNT = 3;

struct QuickSections {
    const char *radio;
    const char *ssid[QUICK_SSID_COUNT];
};

inline constexpr QuickSections QUICK_SECTIONS[] = {
    {"wifi0", {"main2_4", "multi2_4", "guest2_4"}},
    {"wifi1", {"main5", "multi5", "guest5"}},
};

// quick_band_radio() for a radio of QUICK_SECTIONS; for a missing or unknown
// band the band hint on the console and -1.
int quick_radio_or_hint(const char *token);
