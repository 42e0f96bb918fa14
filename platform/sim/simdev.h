// The simulated router's devices, behind the seam's simulated backend.
//
// Each device decodes the request record it is handed exactly as the kernel
// would (byte offsets of the record, pointers of this process) and answers
// from the state folder: sim/nvram, sim/wifi/IF, sim/dpi/users. Paths are the
// router's own; SIM_ROOT, when set, is put in front of them. When
// SIM_REQUEST_LOG names a file, every request made appends one line to it.
//
// Results follow ioctl(2): 0 (or the count) on success, -1 with errno set.
#pragma once

#include <cstddef>
#include <sys/types.h>

// root + rel ("/sim/nvram") into out; false when it does not fit.
bool sim_path(char *out, size_t size, const char *rel);
// Appends one line to $SIM_REQUEST_LOG, if set.
void sim_log_request(const char *fmt, ...) __attribute__((format(printf, 1, 2)));

// Fault injection: the file sim/faults, one fault a line, words separated
// by blanks (lines of other kinds are for sim/routersim and ignored here):
//   open PATH [AFTER]         opening device PATH fails with EIO, once this
//                             process has opened it AFTER times (default 0)
//   REQUEST BLOCK [NAME]      that settings-device request (0x1001..0x1005)
//                             on that block ("2860", ...; "*" any) and, when
//                             given, that name fails with EIO
// A missing file injects nothing.
bool sim_open_fails(const char *path, int opened_before);
bool sim_request_fails(unsigned long request, const char *block, const char *name);

int sim_nvram_request(unsigned long request, void *record);
int sim_wifi_request(unsigned long request, void *iwreq);
int sim_dpi_request(unsigned long request, void *block);

// The link listener (link_listener.cpp): opens it, receives on it, and
// removes its files when it is closed.
int sim_link_listener();
ssize_t sim_link_read(int fd, void *buf, size_t len);
void sim_link_close();
