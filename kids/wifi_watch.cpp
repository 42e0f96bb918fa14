#include "wifi_watch.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <unistd.h>

#include "kids.h"
#include "common/number.h"
#include "common/text.h"

const char *sys_net_dir = "/sys/class/net";
int link_fd = -1;

namespace {

// What sysfs shows of one interface; -1 for a value that cannot be read
// (no such interface).
struct IfSeen {
    long ifindex;
    long carrier_changes;
};

// What the daemon knows of one interface and its list.
struct Link {
    IfSeen seen;  // as sysfs last showed it (the index as last heard)
    bool up;      // as last heard, or read for a stale list
    bool filled;  // holds every blocked MAC; stale otherwise
};

// A daemon starts with every list stale and a look at sysfs due.
Link links[ACL_IF_COUNT];
bool in_step;    // every notification since the last look taken in
bool forgotten;  // no client blocked: links[] holds nothing
constexpr unsigned IFF_UP_FLAG = 0x1;

long read_attr(const char *ifname, const char *attr)
{
    char path[128];
    if (snprintf(path, sizeof path, "%s/%s/%s", sys_net_dir, ifname, attr) >=
        static_cast<int>(sizeof path))
        return -1;
    int fd = open(path, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return -1;
    char text[24];
    ssize_t n = read(fd, text, sizeof text - 1);
    close(fd);
    if (n <= 0)
        return -1;
    text[n] = '\0';
    // flags is hexadecimal ("0x1003"), the others decimal, as the kernel
    // writes them.
    if (text[0] != '0' || text[1] != 'x')
        return dec(text);
    unsigned long v = 0;
    for (const char *p = text + 2;; p++) {
        unsigned c = static_cast<unsigned char>(*p), l = c | 0x20;
        if (c - '0' < 10)
            v = v * 16 + (c - '0');
        else if (l - 'a' < 6)
            v = v * 16 + (l - 'a' + 10);
        else
            return static_cast<long>(v);
    }
}

IfSeen look(int i)
{
    return IfSeen{read_attr(interface_names[i], "ifindex"),
                  read_attr(interface_names[i], "carrier_changes")};
}

bool any_blocked()
{
    for (const ClientRecord &rec : client_table)
        if (!rec.free && rec.blocked)
            return true;
    return any_held();
}

// One notification: taken down or unregistered, or registered afresh (an
// index other than the one known), makes the list stale.
void heard(const char *name, bool up, int index)
{
    for (int i = 0; i < ACL_IF_COUNT; i++) {
        Link &l = links[i];
        if (strcmp(interface_names[i], name) != 0)
            continue;
        if (!up || index != l.seen.ifindex)
            l.filled = false;
        l.seen.ifindex = index;
        l.up = up;
    }
}

// The messages of one datagram; one cut short by the buffer is taken as far
// as it goes (the name comes first).
void take_in(const unsigned char *buf, size_t n)
{
    for (size_t off = 0; off + sizeof(nlmsghdr) <= n;) {
        const nlmsghdr *h = reinterpret_cast<const nlmsghdr *>(buf + off);
        size_t len = h->nlmsg_len;
        if (len < sizeof(nlmsghdr))
            return;
        size_t end = len < n - off ? len : n - off;
        if ((h->nlmsg_type == RTM_NEWLINK || h->nlmsg_type == RTM_DELLINK) &&
            end >= NLMSG_SPACE(sizeof(ifinfomsg))) {
            const ifinfomsg *ifi = static_cast<const ifinfomsg *>(NLMSG_DATA(h));
            for (size_t a = NLMSG_SPACE(sizeof(ifinfomsg)); a + sizeof(rtattr) <= end;) {
                const rtattr *rta = reinterpret_cast<const rtattr *>(buf + off + a);
                if (rta->rta_len < sizeof(rtattr) || rta->rta_len > end - a)
                    break;
                const char *value = static_cast<const char *>(RTA_DATA(rta));
                if (rta->rta_type == IFLA_IFNAME && text_len(value, RTA_PAYLOAD(rta)) < RTA_PAYLOAD(rta)) {
                    heard(value, h->nlmsg_type == RTM_NEWLINK && (ifi->ifi_flags & IFF_UP_FLAG),
                          ifi->ifi_index);
                    break;
                }
                a += RTA_ALIGN(rta->rta_len);
            }
        }
        off += NLMSG_ALIGN(len);
    }
}

// Reads until nothing is left, taking the notifications in when `keep`;
// false when some were lost (or cannot be received).
bool receive(bool keep)
{
    alignas(nlmsghdr) unsigned char buf[4096];
    bool whole = true;
    for (;;) {
        ssize_t n = seam_read(link_fd, buf, sizeof buf);
        if (n >= 0) {
            if (keep)
                take_in(buf, static_cast<size_t>(n));
        } else if (errno == ENOBUFS) {
            whole = false;  // the queue overran; what is queued still counts
        } else {
            return whole && errno == EAGAIN;
        }
    }
}

}  // namespace

// Up (IFF_UP in flags): a list to fill. One that is down is filled by the
// driver when it comes up.
bool interface_up(int i)
{
    long flags = read_attr(interface_names[i], "flags");
    return flags >= 0 && (flags & IFF_UP_FLAG);
}

void note_wifi_before_block()
{
    if (!forgotten)
        return;
    // An interface down now refuses the adds: stale until it is up.
    for (int i = 0; i < ACL_IF_COUNT; i++) {
        links[i].seen = look(i);
        links[i].up = links[i].filled = interface_up(i);
    }
    in_step = link_fd >= 0;
    forgotten = false;
}

void readd_blocks_after_wifi_restart()
{
    bool blocked = any_blocked();
    if (link_fd >= 0 && !receive(blocked && !forgotten))
        in_step = false;
    if (!blocked) {
        forgotten = true;
        return;
    }
    if (forgotten) {
        note_wifi_before_block();
        return;
    }
    for (int i = 0; i < ACL_IF_COUNT; i++) {
        Link &l = links[i];
        if (!in_step) {
            IfSeen now = look(i);
            if (now.ifindex != l.seen.ifindex || now.carrier_changes != l.seen.carrier_changes) {
                l.seen = now;
                l.filled = false;
            }
            if (!l.filled)
                l.up = interface_up(i);
        }
        if (l.filled || !l.up)
            continue;
        if (in_step)
            l.seen = look(i);  // what it is filled for, should notifications be lost
        l.filled = true;
        for (ClientRecord &rec : client_table)
            if (!rec.free && rec.blocked)
                acl_add_again(rec, i);
        held_add_again(i);
    }
    in_step = link_fd >= 0;
}
