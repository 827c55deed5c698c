#pragma once
// A TCP proxy on 127.0.0.1 between a test's database connection and the test cluster, which
// can drop the client's side in the middle of a statement while the server's side stays open:
// the server runs the statement to its end and commits it, as it does when a client vanishes on
// the way. It speaks just enough of PostgreSQL's wire protocol to find the statement's answer.
#include <QByteArray>
#include <QString>

#include <memory>

class CuttingProxy {
public:
    // Forwards connections made to port() on to 127.0.0.1:serverPort, each on its own pair of
    // sockets, served by a thread of the proxy.
    explicit CuttingProxy(quint16 serverPort);
    ~CuttingProxy();
    CuttingProxy(const CuttingProxy&) = delete;
    CuttingProxy& operator=(const CuttingProxy&) = delete;

    quint16 port() const;   // 0 when the proxy could not listen
    // The next statement whose bytes contain `marker` goes to the server, and when the server
    // answers it (its rows, its completion or an error) the client's connection is closed in
    // place of the answer. Once only: later connections and statements pass through.
    void cutAtAnswerTo(const QByteArray& marker);
    // The same, but the client's connection is closed as soon as the statement has gone to the
    // server, before any answer: the client finds its connection gone while the server may still
    // be at work on the statement (a COMMIT that takes its time).
    void cutAfterSending(const QByteArray& marker);
    // Waits until the server is ready again after the cut statement (it has committed or rolled
    // it back). False when nothing was cut within `seconds`.
    bool waitUntilServerDone(int seconds = 60);

    // The test cluster's connection string through this proxy.
    static QString connectionString(const QString& direct, quint16 proxyPort);

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};
