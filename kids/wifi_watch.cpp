#include "wifi_watch.h"

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

#include "kids.h"

const char *sys_net_dir = "/sys/class/net";

namespace {

// What sysfs shows of one interface; -1 for a value that cannot be read
// (no such interface).
struct IfSeen {
    long ifindex;
    long carrier_changes;
};

// What each list was last filled for: at the first block, or the add
// after a restart. NOT_FILLED (ifindex 0 is no interface's): a list that
// may lack blocked MACs, filled once its interface is seen up. A daemon
// starts with none filled: the blocks it takes back may have been lost to
// a restart while it was down.
constexpr IfSeen NOT_FILLED = {0, 0};
IfSeen filled[ACL_IF_COUNT];
bool forgotten;  // no client blocked: filled[] holds nothing
constexpr long IFF_UP_FLAG = 0x1;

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
    // flags is hexadecimal ("0x1003"), the others decimal.
    return strtol(text, nullptr, 0);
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

}  // namespace

// Up (IFF_UP in flags): a list to fill. One that is down is filled by the
// driver when it comes up, which the next look sees as a change again.
bool interface_up(int i)
{
    long flags = read_attr(interface_names[i], "flags");
    return flags >= 0 && (flags & IFF_UP_FLAG);
}

void note_wifi_before_block()
{
    if (!forgotten)
        return;
    // An interface down now refuses the adds: filled once it is up.
    for (int i = 0; i < ACL_IF_COUNT; i++)
        filled[i] = interface_up(i) ? look(i) : NOT_FILLED;
    forgotten = false;
}

void readd_blocks_after_wifi_restart()
{
    if (!any_blocked()) {
        forgotten = true;
        return;
    }
    if (forgotten) {
        note_wifi_before_block();
        return;
    }
    for (int i = 0; i < ACL_IF_COUNT; i++) {
        IfSeen now = look(i);
        if ((now.ifindex == filled[i].ifindex &&
             now.carrier_changes == filled[i].carrier_changes) || !interface_up(i))
            continue;
        filled[i] = now;
        for (ClientRecord &rec : client_table)
            if (!rec.free && rec.blocked)
                acl_add_again(rec, i);
        held_add_again(i);
    }
}
