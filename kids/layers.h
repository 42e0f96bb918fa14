// One decision, carried out in layers.
//
// The update pass decides whether a MAC is blocked (ClientRecord::blocked);
// set_acl() hands that decision to every layer below, in order, and each
// carries it out in its own part of the router: the Wi-Fi driver's access
// lists, the firewall's forward path. The router may forget what a layer
// put there (a Wi-Fi restart rebuilds the lists, a firewall restart drops
// kids' table): once a pass the main loop asks each layer to put every
// block back where that happened. A new way of blocking is a new layer.
//
// Single-threaded, as the rest of the daemon; layers keep their own state
// in static data.
#pragma once

#include <cstdint>

#include "kids.h"

struct Layer {
    // rec.blocked carried out for rec.mac. Called with rec.blocked already
    // set to the new decision; a MAC that is not well-formed reaches no
    // command line.
    void (*carry_out)(ClientRecord &rec);
    // Once a pass, at its monotonic second, before the station scan: every
    // blocked MAC back where this layer's part of the router forgot it.
    void (*restore)(uint32_t now_mono);
};

extern const Layer wifi_layer;      // the six access lists (enforce.cpp, wifi_watch.h)
extern const Layer firewall_layer;  // kids' nftables table (firewall.h)

// Each layer's restore(), in order.
void restore_layers(uint32_t now_mono);

// Runs argv[0] found on PATH, without a shell, and waits for it; true when
// it ran and ended with status 0. out >= 0: its standard output and error
// go there (else they are the daemon's).
bool run_and_wait(const char *const argv[], int out = -1);
