#include "CuttingProxy.h"

#include <QtEndian>

#include <chrono>
#include <condition_variable>
#include <list>
#include <mutex>
#include <thread>

#include <vector>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// One client connection and the proxy's connection to the server on its behalf.
struct Link {
    int client = -1;
    int server = -1;
    bool watching = false;     // holds the statement with the marker
    bool answered = false;     // the server's answer is held back from the client
    QByteArray fromServer;     // the server's messages not yet parsed, while watching
};

void closeFd(int& fd)
{
    if (fd >= 0) {
        ::shutdown(fd, SHUT_RDWR);
        ::close(fd);
        fd = -1;
    }
}

bool sendAll(int fd, const char* data, qsizetype size)
{
    while (size > 0) {
        const ssize_t n = ::send(fd, data, size_t(size), MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        data += n;
        size -= n;
    }
    return true;
}

int connectTo(quint16 port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0)
        return fd;
    if (fd >= 0)
        ::close(fd);
    return -1;
}

} // namespace

struct CuttingProxy::Impl {
    quint16 serverPort = 0;
    quint16 port = 0;
    int listener = -1;
    int wake[2] = {-1, -1};
    std::list<Link> links;
    std::mutex lock;
    std::condition_variable changed;
    QByteArray marker;   // armed while not empty
    bool atOnce = false; // cut the client as soon as the marked statement is sent
    bool done = false;   // the server is ready again after the cut statement
    bool stop = false;
    std::thread thread;

    void serve()
    {
        for (;;) {
            std::vector<pollfd> fds{{wake[0], POLLIN, 0}, {listener, POLLIN, 0}};
            for (const Link& l : links) {
                fds.push_back({l.client, short(l.client >= 0 ? POLLIN : 0), 0});
                fds.push_back({l.server, POLLIN, 0});
            }
            if (::poll(fds.data(), nfds_t(fds.size()), -1) < 0)
                continue;
            {
                const std::lock_guard<std::mutex> hold(lock);
                if (stop)
                    return;
            }
            if (fds[0].revents) {
                char c[16];
                (void)::read(wake[0], c, sizeof c);
            }
            std::size_t i = 2;
            for (auto it = links.begin(); it != links.end(); i += 2) {
                bool open = true;
                if (fds[i].revents)
                    open = fromClient(*it);
                if (open && fds[i + 1].revents)
                    open = fromServer(*it);
                if (open) {
                    ++it;
                } else {
                    closeFd(it->client);
                    closeFd(it->server);
                    it = links.erase(it);
                }
            }
            // A new connection joins after the links the poll was asked about.
            if (fds[1].revents & POLLIN) {
                const int client = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
                const int server = client >= 0 ? connectTo(serverPort) : -1;
                if (server >= 0)
                    links.push_back(Link{client, server, false, false, {}});
                else if (client >= 0)
                    ::close(client);
            }
        }
    }
    bool fromClient(Link& l)
    {
        char buf[65536];
        const ssize_t n = ::recv(l.client, buf, sizeof buf, 0);
        if (n <= 0)
            return false;
        const QByteArray chunk(buf, int(n));
        bool cutNow = false;
        {
            const std::lock_guard<std::mutex> hold(lock);
            // The driver sends a statement's messages in one write.
            if (!marker.isEmpty() && chunk.contains(marker)) {
                marker.clear();
                l.watching = true;
                cutNow = atOnce;
            }
        }
        if (!sendAll(l.server, buf, n))
            return false;
        if (cutNow) {
            // Everything the server says from now on is read and dropped.
            l.answered = true;
            closeFd(l.client);
        }
        return true;
    }
    // While watching, the server's answer is read message by message (a type byte and a length
    // that counts itself): what precedes the statement's first row, completion or error reaches
    // the client, the rest is held back, and once the server is ready for the next statement the
    // client is cut.
    bool fromServer(Link& l)
    {
        char buf[65536];
        const ssize_t n = ::recv(l.server, buf, sizeof buf, 0);
        if (n <= 0)
            return false;
        if (!l.watching)
            return l.client < 0 || sendAll(l.client, buf, n);
        l.fromServer.append(buf, int(n));
        while (l.fromServer.size() >= 5) {
            const qsizetype length = 1 + qFromBigEndian<quint32>(l.fromServer.constData() + 1);
            if (l.fromServer.size() < length)
                break;
            const char type = l.fromServer.at(0);
            if (type == 'D' || type == 'C' || type == 'E')
                l.answered = true;
            if (!l.answered && l.client >= 0 && !sendAll(l.client, l.fromServer.constData(), length))
                return false;
            l.fromServer.remove(0, length);
            if (type == 'Z' && l.answered) {
                closeFd(l.client);
                const std::lock_guard<std::mutex> hold(lock);
                done = true;
                changed.notify_all();
                return false;
            }
        }
        return true;
    }
};

CuttingProxy::CuttingProxy(quint16 serverPort) : d(std::make_unique<Impl>())
{
    d->serverPort = serverPort;
    d->listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = 0;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof a;
    if (d->listener < 0 || ::bind(d->listener, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0
        || ::listen(d->listener, 16) != 0 || ::getsockname(d->listener, reinterpret_cast<sockaddr*>(&a), &size) != 0
        || ::pipe2(d->wake, O_CLOEXEC) != 0) {
        closeFd(d->listener);
        return;
    }
    d->port = ntohs(a.sin_port);
    d->thread = std::thread([this] { d->serve(); });
}

CuttingProxy::~CuttingProxy()
{
    if (d->thread.joinable()) {
        {
            const std::lock_guard<std::mutex> hold(d->lock);
            d->stop = true;
        }
        (void)::write(d->wake[1], "x", 1);
        d->thread.join();
    }
    for (Link& l : d->links) {
        closeFd(l.client);
        closeFd(l.server);
    }
    closeFd(d->listener);
    for (int& fd : d->wake)
        if (fd >= 0)
            ::close(fd);
}

quint16 CuttingProxy::port() const { return d->port; }

void CuttingProxy::cutAtAnswerTo(const QByteArray& marker)
{
    const std::lock_guard<std::mutex> hold(d->lock);
    d->marker = marker;
    d->atOnce = false;
    d->done = false;
}

void CuttingProxy::cutAfterSending(const QByteArray& marker)
{
    const std::lock_guard<std::mutex> hold(d->lock);
    d->marker = marker;
    d->atOnce = true;
    d->done = false;
}

bool CuttingProxy::waitUntilServerDone(int seconds)
{
    std::unique_lock<std::mutex> hold(d->lock);
    return d->changed.wait_for(hold, std::chrono::seconds(seconds), [this] { return d->done; });
}

QString CuttingProxy::connectionString(const QString& direct, quint16 proxyPort)
{
    QString s = direct;
    if (!s.endsWith(QLatin1Char(';')))
        s += QLatin1Char(';');
    return s + QStringLiteral("Servername=127.0.0.1;Port=%1;").arg(proxyPort);
}
