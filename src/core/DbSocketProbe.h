#pragma once
// Whether a connection's socket is still there before a statement is sent. The socket the
// driver talks to the server through is told apart at the opening, as the one socket of this
// process the opening added (/proc/self/fd); its link tells later whether the driver has
// closed it. Linux only; elsewhere the state stays unknown.
#include <QByteArray>

#include <functional>

class DbSocketProbe {
public:
    enum class Liveness { Alive, Dead, Unknown };

    // Runs `open` and notes the one socket it added; with none or several (another thread
    // opening one meanwhile) the socket stays unknown. Returns what `open` returned.
    bool watchOpening(const std::function<bool()>& open);
    void forget();
    // Between statements the server sends nothing, so anything waiting on the socket is the
    // server's last word or the closed end; a socket the driver has closed is dead too.
    Liveness liveness() const;

private:
    int fd_ = -1;   // -1: not known
    QByteArray link_;
};
