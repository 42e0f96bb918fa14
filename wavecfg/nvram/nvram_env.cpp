// nvram_env: the settings store over the settings-block device.
//
// Every read and write is one device request (open, ioctl, close). The
// per-block cache records which names the block held when it was loaded and
// owns the value texts handed to callers; a block loads once per process and
// stays loaded until nvram_close()/nvram_clear().
#include "nvram/nvram_env.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>

#include "nvram/settings_lock.h"
#include "seam.h"

namespace {

constexpr const char *base_name(const char *path)
{
    const char *base = path;
    for (const char *p = path; *p; ++p)
        if (*p == '/')
            base = p + 1;
    return base;
}

constexpr const char *kSourceName = base_name(__FILE__);

// Debug lines: "<source file> <line>: ...", on standard output, only while
// libnvram_debug is set.
#define NVRAM_DEBUG(fmt, ...)                                                     \
    do {                                                                          \
        if (libnvram_debug)                                                       \
            printf("%s %d: " fmt, kSourceName, __LINE__ __VA_OPT__(, ) __VA_ARGS__); \
    } while (0)

constexpr const char *kDevice = "/dev/apsoc_nvram";

// Device requests.
constexpr unsigned long kReadOne = 0x1001;
constexpr unsigned long kReadBlock = 0x1002;
constexpr unsigned long kWriteOne = 0x1003;
constexpr unsigned long kCommitBlock = 0x1004;
constexpr unsigned long kClearBlock = 0x1005;

// Size of the buffer that receives one value (request 0x1001).
constexpr size_t kValueBufferSize = 20480;

// The record every request passes; four 32-bit words on the router.
struct NvramRequest {
    int index;
    int second;  // not set by the store
    char *name;
    char *value;
};

struct CacheEntry {
    char *name;
    char *value;
};

// The constant part of each block: name, flash offset and size.
struct BlockInfo {
    const char *name;
    int32_t flash_offset;
    int32_t size;
};

constexpr BlockInfo kBlockInfo[] = {
    {"2860", 0x2000, 0x4000},
    {"rtdev", 0x6000, 0x2000},
    {"wifi3", 0x8000, 0x2000},
    {"cert", 0xE000, 0x1000},
};

constexpr int kBlockCount = sizeof kBlockInfo / sizeof kBlockInfo[0];

// The changing part. Zero-initialised, so the caches (1000 entries a block)
// take no room in the program file.
struct Block {
    char *load_buffer;  // exists only while the block is being loaded
    CacheEntry cache[MAX_CACHE_ENTRY];
    uint8_t valid;
    uint8_t dirty;
};

Block fb[kBlockCount];

const char kEmpty[] = "";

// Says whether the index names a block; prints the range message (debug
// only) with the caller's line when it does not.
bool index_ok(int index, int line)
{
    if (index >= 0 && index < kBlockCount)
        return true;
    if (libnvram_debug)
        printf("%s %d: index(%d) is out of range\n", kSourceName, line, index);
    return false;
}
#define NVRAM_INDEX_OK(index) index_ok((index), __LINE__)

// One device request: open read-only, ioctl, close. Reports a failed open
// or request perror-style on stderr; returns -1 then.
int device_request(unsigned long request, int index, const char *name, char *value)
{
    NvramRequest req{};
    req.index = index;
    req.name = const_cast<char *>(name);
    req.value = value;
    int fd = seam_open(kDevice, O_RDONLY);
    if (fd < 0) {
        perror(kDevice);
        return -1;
    }
    int rc = seam_ioctl(fd, request, &req);
    if (rc < 0) {
        perror("ioctl");
        seam_close(fd);
        return -1;
    }
    seam_close(fd);
    return rc;
}

// Loads an unloaded block before a read, write, list or commit; the caller
// goes on whether the load worked or not.
void ensure_loaded(int index)
{
    if (!fb[index].valid) {
        NVRAM_DEBUG("fb[%d] invalid, init again\n", index);
        nvram_init(index);
    }
}

CacheEntry *find_entry(int index, const char *name)
{
    for (CacheEntry &e : fb[index].cache) {
        if (!e.name)
            break;
        if (strcmp(e.name, name) == 0)
            return &e;
    }
    return nullptr;
}

CacheEntry *first_free_entry(int index)
{
    for (CacheEntry &e : fb[index].cache)
        if (!e.name)
            return &e;
    return nullptr;
}

// Out of memory the entry keeps its name without a value (read as empty).
void replace_value(CacheEntry *e, const char *value)
{
    char *copy = strdup(value);
    free(e->value);
    e->value = copy;
}

// Empties every entry of the block's cache.
void release_cache(Block &b)
{
    for (CacheEntry &e : b.cache) {
        free(e.name);
        free(e.value);
        e.name = nullptr;
        e.value = nullptr;
    }
}

// Fills a free entry with copies of name and value; false, and the entry
// left free, when memory runs out: an entry without a name would end the
// part in use and hide every entry after it.
bool fill_entry(CacheEntry *e, const char *name, const char *value)
{
    char *n = strdup(name);
    char *v = strdup(value);
    if (!n || !v) {
        free(n);
        free(v);
        return false;
    }
    e->name = n;
    e->value = v;
    return true;
}

// Fills the cache from the environment image "name=value\0...". Stops at an
// empty entry, at the end of the image, at a malformed entry or when the
// cache is full; the entries stored so far stay. An entry that cannot be
// copied (out of memory) is left out.
void parse_image(int index, char *image, size_t len)
{
    Block &b = fb[index];
    size_t pos = 0;
    for (int i = 0;;) {
        char *entry = image + pos;
        size_t room = len - pos;
        size_t entry_len = strnlen(entry, room);
        char *eq = static_cast<char *>(memchr(entry, '=', entry_len));
        if (!eq) {
            NVRAM_DEBUG("parsed failed - cannot find '='\n");
            return;
        }
        *eq = '\0';
        char *value = eq + 1;
        char *end = static_cast<char *>(memchr(value, '\0', static_cast<size_t>(image + len - value)));
        if (!end) {
            // Name i is stored before its value is looked for: an entry
            // without its end leaves the name alone.
            b.cache[i].name = strdup(entry);
            NVRAM_DEBUG("parsed failed - cannot find '\\0'\n");
            return;
        }
        bool kept = fill_entry(&b.cache[i], entry, value);
        pos = static_cast<size_t>(end + 1 - image);
        if (pos + 1 >= len || image[pos] == '\0')
            return;
        if (kept && ++i == MAX_CACHE_ENTRY) {
            NVRAM_DEBUG("run out of env cache, please increase MAX_CACHE_ENTRY\n");
            return;
        }
    }
}

}  // namespace

extern "C" {

char libnvram_debug = 0;

void nvram_init(int index)
{
    NVRAM_DEBUG("--> nvram_init %d\n", index);
    if (!NVRAM_INDEX_OK(index))
        return;
    Block &b = fb[index];
    if (b.valid)
        return;
    settings_lock_hold();

    size_t len = static_cast<size_t>(kBlockInfo[index].size - 4);
    b.load_buffer = static_cast<char *>(calloc(len, 1));
    if (!b.load_buffer)
        return;
    if (device_request(kReadBlock, index, nullptr, b.load_buffer) >= 0) {
        // Entries that writes made while the block was not loaded would
        // otherwise be overwritten without being released.
        release_cache(b);
        parse_image(index, b.load_buffer, len);
        b.valid = 1;
        b.dirty = 0;
    }
    free(b.load_buffer);
    b.load_buffer = nullptr;
}

void nvram_close(int index)
{
    NVRAM_DEBUG("--> nvram_close %d\n", index);
    if (!NVRAM_INDEX_OK(index))
        return;
    Block &b = fb[index];
    if (!b.valid)
        return;
    if (b.dirty)
        nvram_commit(index);
    free(b.load_buffer);
    b.load_buffer = nullptr;
    release_cache(b);
    b.valid = 0;
}

const char *nvram_bufget(int index, const char *name)
{
    if (!NVRAM_INDEX_OK(index))
        return kEmpty;
    ensure_loaded(index);

    char *buffer = static_cast<char *>(calloc(kValueBufferSize, 1));
    if (!buffer)
        return kEmpty;
    if (device_request(kReadOne, index, name, buffer) < 0) {
        free(buffer);
        return kEmpty;
    }
    buffer[kValueBufferSize - 1] = '\0';

    CacheEntry *e = find_entry(index, name);
    if (!e || !e->value) {
        NVRAM_DEBUG("bufget %d '%s'->''(empty) Warning!\n", index, name);
        free(buffer);
        return kEmpty;
    }
    replace_value(e, buffer);
    free(buffer);
    if (!e->value)
        return kEmpty;
    NVRAM_DEBUG("bufget %d '%s'->'%s'\n", index, name, e->value);
    return e->value;
}

const char *nvram_get(int index, const char *name) { return nvram_bufget(index, name); }

int nvram_bufset(int index, const char *name, const char *value)
{
    if (!NVRAM_INDEX_OK(index))
        return -1;
    ensure_loaded(index);

    if (device_request(kWriteOne, index, name, const_cast<char *>(value)) < 0)
        return -1;

    CacheEntry *e = find_entry(index, name);
    if (e) {
        replace_value(e, value);
    } else {
        e = first_free_entry(index);
        if (!e) {
            printf("%s %d: ERROR! run out of env cache, please increase MAX_CACHE_ENTRY:%d\n",
                   kSourceName, __LINE__, MAX_CACHE_ENTRY);
            return -1;
        }
        if (!fill_entry(e, name, value))
            return -1;
    }
    NVRAM_DEBUG("bufset %d '%s'->'%s'\n", index, name, value);
    fb[index].dirty = 1;
    return 0;
}

int nvram_set(int index, const char *name, const char *value)
{
    if (nvram_bufset(index, name, value) == -1)
        return -1;
    return nvram_commit(index);
}

void nvram_buflist(int index)
{
    if (!NVRAM_INDEX_OK(index))
        return;
    ensure_loaded(index);
    for (const CacheEntry &e : fb[index].cache) {
        if (!e.name)
            break;
        printf("  '%s'='%s'\n", e.name, e.value ? e.value : "");
    }
}

int nvram_commit(int index)
{
    if (!NVRAM_INDEX_OK(index))
        return -1;
    ensure_loaded(index);
    if (device_request(kCommitBlock, index, nullptr, nullptr) < 0)
        return -1;
    fb[index].dirty = 0;
    return 0;
}

int nvram_clear(int index)
{
    NVRAM_DEBUG("--> nvram_clear %d\n", index);
    if (!NVRAM_INDEX_OK(index))
        return -1;
    nvram_close(index);
    settings_lock_hold();
    if (device_request(kClearBlock, index, nullptr, nullptr) < 0)
        return -1;
    fb[index].dirty = 0;
    return 0;
}

int getNvramNum(void) { return kBlockCount; }

int getNvramOffset(int index)
{
    if (!NVRAM_INDEX_OK(index))
        return 0;
    return kBlockInfo[index].flash_offset;
}

const char *getNvramName(int index)
{
    if (!NVRAM_INDEX_OK(index))
        return nullptr;
    return kBlockInfo[index].name;
}

int getNvramBlockSize(int index)
{
    if (!NVRAM_INDEX_OK(index))
        return 0;
    return kBlockInfo[index].size;
}

int getNvramIndex(const char *name)
{
    if (!name)
        return -1;
    for (int i = 0; i < kBlockCount; ++i)
        if (strcmp(kBlockInfo[i].name, name) == 0)
            return i;
    return -1;
}

void toggleNvramDebug(void)
{
    if (libnvram_debug) {
        libnvram_debug = 0;
        printf("%s: turn off debugging\n", kSourceName);
    } else {
        libnvram_debug = 1;
        printf("%s: turn ON debugging\n", kSourceName);
    }
}

}  // extern "C"
