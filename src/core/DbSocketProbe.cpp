/*
 * Lists this process's sockets before and after an opening, keeps the one that is new, and later
 * tests it without blocking. A descriptor number can be reused, so it is stored with its link and
 * both are compared. The socket is only observed here, never read from or closed.
 */
#include "core/DbSocketProbe.h"

#include <algorithm>
#include <cstdio>
#include <utility>
#include <vector>

#include <dirent.h>
#include <poll.h>
#include <unistd.h>

namespace {

// What /proc says a descriptor of this process is ("socket:[inode]" for a socket).
QByteArray DescriptorLink(int fd)
{
    char path[48];
    std::snprintf(path, sizeof path, "/proc/self/fd/%d", fd);
    char link[96];
    const ssize_t n = readlink(path, link, sizeof link);
    // readlink writes no terminating zero, so the length has to come from n.
    return n > 0 ? QByteArray(link, int(n)) : QByteArray();
}

using SocketList = std::vector<std::pair<int, QByteArray>>;

// The sockets this process holds, each with its link.
SocketList OpenSockets()
{
    SocketList out;
    DIR* dir = opendir("/proc/self/fd");
    if (!dir)
        return out;
    while (const dirent* e = readdir(dir)) {
        bool isNumber = false;
        const int fd = QByteArray(e->d_name).toInt(&isNumber);
        if (!isNumber)
            continue;
        QByteArray link = DescriptorLink(fd);
        if (link.startsWith("socket:"))
            out.emplace_back(fd, std::move(link));
    }
    closedir(dir);
    return out;
}

} // namespace

bool DbSocketProbe::watchOpening(const std::function<bool()>& open)
{
    forget();
    const SocketList before = OpenSockets();
    if (!open())
        return false;
    int added = 0;
    for (auto& s : OpenSockets())
        if (std::find(before.begin(), before.end(), s) == before.end() && ++added == 1) {
            fd_ = s.first;
            link_ = s.second;
        }
    // The opening itself succeeded, so the result stays true even when the socket could not be
    // told apart.
    if (added != 1)
        forget();
    return true;
}

void DbSocketProbe::forget()
{
    fd_ = -1;
    link_.clear();
}

DbSocketProbe::Liveness DbSocketProbe::liveness() const
{
    if (fd_ < 0)
        return Liveness::Unknown;
    // Also catches a number that now belongs to another file or socket.
    if (DescriptorLink(fd_) != link_)
        return Liveness::Dead;
    // The zero timeout makes poll return at once; errors and hang-ups are reported without being
    // requested.
    pollfd p{fd_, POLLIN | POLLRDHUP, 0};
    const int n = ::poll(&p, 1, 0);
    if (n < 0)
        return Liveness::Unknown;
    return n == 0 ? Liveness::Alive : Liveness::Dead;
}
