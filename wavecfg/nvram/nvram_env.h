// nvram_env: the settings store over /dev/apsoc_nvram.
//
// Four fixed blocks (0 "2860", 1 "rtdev", 2 "wifi3", 3 "cert"); per block a
// cache of the names the device held when the block was loaded and the last
// value read or written for each. Every read and write goes to the device.
// A block loads on first use; only nvram_close()/nvram_clear() unload it.
//
// The text nvram_bufget() returns belongs to the store: it stays valid until
// the next nvram_bufget()/nvram_bufset() of the same name in the same block,
// or until the block is closed or cleared. Never free it.
//
// All of these are exported from the program with C linkage, so that libutils
// loaded into the process acts on this same store.
#pragma once

#define MAX_CACHE_ENTRY 1000

#ifdef __cplusplus
extern "C" {
#endif
// Visible to the libraries loaded into the program even where the rest of it
// is built hidden.
#pragma GCC visibility push(default)

extern char libnvram_debug;

void nvram_init(int index);
void nvram_close(int index);
const char *nvram_bufget(int index, const char *name);
const char *nvram_get(int index, const char *name);
int nvram_bufset(int index, const char *name, const char *value);
int nvram_set(int index, const char *name, const char *value);
void nvram_buflist(int index);
int nvram_commit(int index);
int nvram_clear(int index);

int getNvramNum(void);
int getNvramOffset(int index);
const char *getNvramName(int index);
int getNvramBlockSize(int index);
int getNvramIndex(const char *name);
void toggleNvramDebug(void);

#pragma GCC visibility pop

#ifdef __cplusplus
}
#endif
