// routersim-rtnl: the kernel's side of the simulated router's link
// notifications, for sim/routersim (bash cannot send datagrams).
//
//   routersim-rtnl FOLDER WORD...
//
// FOLDER is the router's sim/rtnl, where each listener has bound a Unix
// datagram socket (platform/sim/link_listener.cpp). The WORDs make one
// datagram, one netlink message each, in the bytes Linux's NETLINK_ROUTE
// sends to the group RTMGRP_LINK:
//   new:IF:INDEX:FLAGS       RTM_NEWLINK of a change of IFF_UP
//   reg:IF:INDEX:FLAGS       RTM_NEWLINK of a registration
//   del:IF:INDEX:FLAGS       RTM_DELLINK
//   wireless:IF:INDEX:FLAGS  RTM_NEWLINK with IFLA_WIRELESS, as a wireless
//                            driver sends one for each station event (here
//                            a station registered: IWEVREGISTERED)
// (FLAGS as sysfs shows them, "0x1003"). A message is the ifinfomsg
// (AF_UNSPEC, ARPHRD_ETHER, index, flags, the flags changed), then
// IFLA_IFNAME, IFLA_MTU and IFLA_OPERSTATE (IFLA_IFNAME and IFLA_WIRELESS
// for a wireless event).
//
// The datagram goes to every socket in FOLDER without waiting. The socket
// of a listener gone (ECONNREFUSED) is removed, with its NAME.lost; one
// whose queue is full (EAGAIN) gets the file NAME.lost, the listener's
// sign of an overrun, and one more try. No FOLDER: nobody listens.
// Exit status 0; 2 for a word that is not one of the above.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

constexpr unsigned kIffUp = 0x1;
constexpr unsigned short kArphrdEther = 1;
constexpr unsigned short kIwevRegistered = 0x8C03;
constexpr unsigned char kOperUp = 6, kOperDown = 2;

alignas(nlmsghdr) unsigned char datagram[16384];
size_t used;

void *put(size_t size)
{
    if (used + NLMSG_ALIGN(size) > sizeof datagram) {
        fputs("routersim-rtnl: too many messages\n", stderr);
        exit(2);
    }
    void *at = datagram + used;
    memset(at, 0, NLMSG_ALIGN(size));
    used += NLMSG_ALIGN(size);
    return at;
}

void attr(unsigned short type, const void *value, size_t size)
{
    rtattr *rta = static_cast<rtattr *>(put(RTA_LENGTH(size)));
    rta->rta_type = type;
    rta->rta_len = static_cast<unsigned short>(RTA_LENGTH(size));
    memcpy(RTA_DATA(rta), value, size);
}

// One WORD as a message; false when it is none.
bool message(char *word)
{
    char *save = nullptr;
    const char *kind = strtok_r(word, ":", &save);
    const char *name = strtok_r(nullptr, ":", &save);
    const char *index = strtok_r(nullptr, ":", &save);
    const char *flags = strtok_r(nullptr, ":", &save);
    if (!kind || !name || !index || !flags || strtok_r(nullptr, ":", &save) ||
        strlen(name) >= 16)
        return false;
    bool reg = strcmp(kind, "reg") == 0, del = strcmp(kind, "del") == 0;
    bool wireless = strcmp(kind, "wireless") == 0;
    if (!reg && !del && !wireless && strcmp(kind, "new") != 0)
        return false;
    size_t start = used;
    nlmsghdr *h = static_cast<nlmsghdr *>(put(sizeof(nlmsghdr)));
    h->nlmsg_type = del ? RTM_DELLINK : RTM_NEWLINK;
    ifinfomsg *ifi = static_cast<ifinfomsg *>(put(sizeof(ifinfomsg)));
    ifi->ifi_family = AF_UNSPEC;
    ifi->ifi_type = kArphrdEther;
    ifi->ifi_index = atoi(index);
    ifi->ifi_flags = static_cast<unsigned>(strtoul(flags, nullptr, 0));
    ifi->ifi_change = reg ? ~0u : del || wireless ? 0 : kIffUp;
    attr(IFLA_IFNAME, name, strlen(name) + 1);
    if (wireless) {
        // struct iw_event: length, command, then a struct sockaddr with
        // the station's MAC.
        unsigned char ev[20] = {20, 0, kIwevRegistered & 0xff, kIwevRegistered >> 8,
                                kArphrdEther, 0, 0x02, 0, 0, 0, 0, 0x01};
        attr(IFLA_WIRELESS, ev, sizeof ev);
    } else {
        unsigned mtu = 1500;
        attr(IFLA_MTU, &mtu, sizeof mtu);
        unsigned char oper = ifi->ifi_flags & kIffUp ? kOperUp : kOperDown;
        attr(IFLA_OPERSTATE, &oper, 1);
    }
    h = reinterpret_cast<nlmsghdr *>(datagram + start);
    h->nlmsg_len = static_cast<unsigned>(used - start);
    return true;
}

// NAME.lost: made (the listener's sign of an overrun) or removed.
void lost_file(const char *name, bool make)
{
    char lost[300];
    snprintf(lost, sizeof lost, "%s.lost", name);
    if (!make) {
        unlink(lost);
        return;
    }
    int fd = open(lost, O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    if (fd >= 0)
        close(fd);
}

void send_to(int fd, const char *name)
{
    sockaddr_un to = {};
    to.sun_family = AF_UNIX;
    if (strlen(name) >= sizeof to.sun_path)
        return;
    strcpy(to.sun_path, name);
    for (int attempt = 0; attempt < 2; attempt++) {
        if (sendto(fd, datagram, used, MSG_DONTWAIT, reinterpret_cast<sockaddr *>(&to),
                   sizeof to) >= 0)
            return;
        if (errno == ECONNREFUSED) {
            unlink(name);
            lost_file(name, false);
            return;
        }
        if (errno != EAGAIN)
            return;
        if (attempt == 0)
            lost_file(name, true);
    }
}

}  // namespace

int main(int argc, char **argv)
{
    if (argc < 3) {
        fputs("usage: routersim-rtnl FOLDER new|reg|del|wireless:IF:INDEX:FLAGS...\n", stderr);
        return 2;
    }
    for (int i = 2; i < argc; i++) {
        char word[64];
        snprintf(word, sizeof word, "%s", argv[i]);
        if (!message(argv[i])) {
            fprintf(stderr, "routersim-rtnl: not a message: %s\n", word);
            return 2;
        }
    }
    // Names relative to the folder: a socket's path has room for 107 bytes.
    if (chdir(argv[1]) != 0)
        return 0;
    DIR *dir = opendir(".");
    int fd = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (!dir || fd < 0) {
        perror("routersim-rtnl");
        return 2;
    }
    for (dirent *e; (e = readdir(dir));) {
        struct stat st;
        if (lstat(e->d_name, &st) == 0 && S_ISSOCK(st.st_mode))
            send_to(fd, e->d_name);
    }
    closedir(dir);
    close(fd);
    return 0;
}
