#include "wifi_watch.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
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

IfSeen seen[ACL_IF_COUNT];
bool watching;  // seen[] holds the last look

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
    return strtol(text, nullptr, 10);
}

void look(IfSeen out[ACL_IF_COUNT])
{
    for (int i = 0; i < ACL_IF_COUNT; i++)
        out[i] = IfSeen{read_attr(interface_names[i], "ifindex"),
                        read_attr(interface_names[i], "carrier_changes")};
}

bool any_blocked()
{
    for (const ClientRecord &rec : client_table)
        if (!rec.free && rec.blocked)
            return true;
    return false;
}

}  // namespace

void note_wifi_before_block()
{
    if (watching)
        return;
    look(seen);
    watching = true;
}

void readd_blocks_after_wifi_restart()
{
    if (!any_blocked()) {
        watching = false;
        return;
    }
    IfSeen now[ACL_IF_COUNT];
    look(now);
    bool first = !watching;
    bool same = memcmp(now, seen, sizeof now) == 0;
    memcpy(seen, now, sizeof seen);
    watching = true;
    if (first || same)
        return;
    for (ClientRecord &rec : client_table)
        if (!rec.free && rec.blocked)
            acl_add_again(rec);
}
