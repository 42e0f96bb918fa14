// The simulated settings device /dev/apsoc_nvram.
//
// Memory of block NAME is the file sim/nvram/NAME, its flash copy
// sim/nvram/NAME.flash; a missing file is an empty block. Both hold the
// device's image: entries "name=value", each followed by one NUL byte, ended
// by the end of the file or an empty entry. A write replaces the value of a
// name in place or appends the name at the end; a commit copies memory to
// flash; a clear empties both. Every request holds flock on sim/nvram/.lock,
// so concurrent processes never lose a write. Files are replaced atomically.
#include "simdev.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

constexpr unsigned long kReadOne = 0x1001;
constexpr unsigned long kReadAll = 0x1002;
constexpr unsigned long kWrite = 0x1003;
constexpr unsigned long kCommit = 0x1004;
constexpr unsigned long kClear = 0x1005;
constexpr size_t kValueBuffer = 20480;  // what the caller provides for a read

struct DeviceBlock {
    const char *name;
    int size;
};
constexpr DeviceBlock kBlocks[] = {
    {"2860", 0x4000}, {"rtdev", 0x2000}, {"wifi3", 0x2000}, {"cert", 0x1000}};
constexpr int kBlockCount = sizeof kBlocks / sizeof kBlocks[0];
constexpr size_t kMaxImage = 0x4000;

// The request record as the caller lays it out: index, a word the device
// ignores, then the name and value addresses.
struct Request {
    int32_t index;
    const char *name;
    char *value;
};

Request decode(const void *record)
{
    const unsigned char *p = static_cast<const unsigned char *>(record);
    Request r;
    memcpy(&r.index, p, sizeof r.index);
    memcpy(&r.name, p + 8, sizeof r.name);
    memcpy(&r.value, p + 8 + sizeof(char *), sizeof r.value);
    return r;
}

struct Image {
    char data[kMaxImage];
    size_t len;  // bytes of entries, each with its NUL
};

bool block_path(char *out, size_t size, int index, const char *suffix)
{
    char rel[64];
    snprintf(rel, sizeof rel, "/sim/nvram/%s%s", kBlocks[index].name, suffix);
    return sim_path(out, size, rel);
}

// Holds the device lock for the lifetime of the object.
class Lock {
public:
    explicit Lock(bool exclusive)
    {
        char path[512];
        if (!sim_path(path, sizeof path, "/sim/nvram/.lock"))
            return;
        fd_ = open(path, O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        if (fd_ >= 0)
            while (flock(fd_, exclusive ? LOCK_EX : LOCK_SH) < 0 && errno == EINTR) {
            }
    }
    ~Lock()
    {
        if (fd_ >= 0)
            close(fd_);
    }
    bool held() const { return fd_ >= 0; }

private:
    int fd_ = -1;
};

// Raw file contents, at most `cap` bytes; a missing file is empty.
size_t read_raw(int index, const char *suffix, char *buf, size_t cap)
{
    char path[512];
    if (!block_path(path, sizeof path, index, suffix))
        return 0;
    int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return 0;
    size_t len = 0;
    while (len < cap) {
        ssize_t n = read(fd, buf + len, cap - len);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        len += static_cast<size_t>(n);
    }
    close(fd);
    return len;
}

// The entries of the memory image, up to the first empty or unterminated one.
void load_image(int index, Image &img)
{
    size_t raw = read_raw(index, "", img.data, sizeof img.data);
    size_t pos = 0;
    while (pos < raw && img.data[pos] != '\0') {
        const void *nul = memchr(img.data + pos, '\0', raw - pos);
        if (!nul)
            break;
        pos = static_cast<size_t>(static_cast<const char *>(nul) - img.data) + 1;
    }
    img.len = pos;
}

bool write_file(int index, const char *suffix, const char *data, size_t len)
{
    char path[512], tmp[560];
    if (!block_path(path, sizeof path, index, suffix))
        return false;
    snprintf(tmp, sizeof tmp, "%s.tmp%d", path, static_cast<int>(getpid()));
    int fd = open(tmp, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    size_t done = 0;
    while (done < len) {
        ssize_t n = write(fd, data + done, len - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += static_cast<size_t>(n);
    }
    bool ok = done == len && close(fd) == 0;
    if (!ok || rename(tmp, path) != 0) {
        unlink(tmp);
        return false;
    }
    return true;
}

// Finds the entry of `name`: its offset and length (without the NUL).
bool find_entry(const Image &img, const char *name, size_t &off, size_t &len)
{
    size_t nlen = strlen(name);
    for (size_t pos = 0; pos < img.len;) {
        size_t elen = strlen(img.data + pos);
        if (elen > nlen && img.data[pos + nlen] == '=' && memcmp(img.data + pos, name, nlen) == 0) {
            off = pos;
            len = elen;
            return true;
        }
        pos += elen + 1;
    }
    return false;
}

int fail(int err)
{
    errno = err;
    return -1;
}

int read_one(int index, const Request &r)
{
    if (!r.name || !r.value)
        return fail(EFAULT);
    Image img;
    load_image(index, img);
    size_t off, len;
    r.value[0] = '\0';
    if (find_entry(img, r.name, off, len)) {
        size_t nlen = strlen(r.name) + 1;
        size_t vlen = len - nlen;
        if (vlen > kValueBuffer - 1)
            vlen = kValueBuffer - 1;
        memcpy(r.value, img.data + off + nlen, vlen);
        r.value[vlen] = '\0';
    }
    return 0;
}

int read_all(int index, const Request &r)
{
    if (!r.value)
        return fail(EFAULT);
    // The caller's buffer is size - 4 bytes; the image goes in as it lies.
    size_t cap = static_cast<size_t>(kBlocks[index].size) - 4;
    memset(r.value, 0, cap);
    read_raw(index, "", r.value, cap);
    return 0;
}

int write_one(int index, const Request &r)
{
    if (!r.name || !r.value)
        return fail(EFAULT);
    size_t nlen = strlen(r.name);
    if (nlen == 0 || strchr(r.name, '='))
        return fail(EINVAL);
    static Image img, out;
    load_image(index, img);
    size_t vlen = strlen(r.value);
    size_t off = img.len, len = 0;
    bool found = find_entry(img, r.name, off, len);
    size_t rest = found ? img.len - (off + len + 1) : 0;
    size_t total = off + nlen + 1 + vlen + 1 + rest;
    // Room must stay for the empty entry that ends the image.
    if (total + 1 > static_cast<size_t>(kBlocks[index].size) - 4)
        return fail(ENOSPC);
    memcpy(out.data, img.data, off);
    size_t pos = off;
    memcpy(out.data + pos, r.name, nlen);
    pos += nlen;
    out.data[pos++] = '=';
    memcpy(out.data + pos, r.value, vlen);
    pos += vlen;
    out.data[pos++] = '\0';
    if (found)
        memcpy(out.data + pos, img.data + off + len + 1, rest);
    return write_file(index, "", out.data, total) ? 0 : fail(EIO);
}

int commit(int index)
{
    static Image img;
    load_image(index, img);
    return write_file(index, ".flash", img.data, img.len) ? 0 : fail(EIO);
}

int clear(int index)
{
    bool ok = write_file(index, "", "", 0) && write_file(index, ".flash", "", 0);
    return ok ? 0 : fail(EIO);
}

}  // namespace

int sim_nvram_request(unsigned long request, void *record)
{
    if (!record)
        return fail(EFAULT);
    Request r = decode(record);
    switch (request) {
    case kReadOne:
    case kWrite:
        sim_log_request("0x%lX %d %s", request, static_cast<int>(r.index), r.name ? r.name : "");
        break;
    case kReadAll:
    case kCommit:
    case kClear:
        sim_log_request("0x%lX %d", request, static_cast<int>(r.index));
        break;
    default:
        return fail(ENOTTY);
    }
    if (r.index < 0 || r.index >= kBlockCount)
        return fail(EINVAL);

    bool named = request == kReadOne || request == kWrite;
    if (sim_request_fails(request, kBlocks[r.index].name, named ? r.name : nullptr))
        return fail(EIO);

    bool writes = request == kWrite || request == kCommit || request == kClear;
    Lock lock(writes);
    if (!lock.held())
        return fail(EIO);
    switch (request) {
    case kReadOne:
        return read_one(r.index, r);
    case kReadAll:
        return read_all(r.index, r);
    case kWrite:
        return write_one(r.index, r);
    case kCommit:
        return commit(r.index);
    default:
        return clear(r.index);
    }
}
