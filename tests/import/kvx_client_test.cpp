// The import windows' dialogue with the import server, against a scripted local server: what
// reaches the server, and what the replies, however TCP cuts or joins them, do to the window.
#include "import/KvxClient.h"
#include "platform/Cp932.h"

#include <QHostAddress>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>
#include <QElapsedTimer>
#include <gtest/gtest.h>

namespace {

// The bytes that open and close every record, kept as arrays of one byte so that they can be
// joined to others and compared with the end of a request.
const QByteArray kFs(1, kvx::kFS);
const QByteArray kEtb(1, kvx::kETB);

// Fills in just what the tests vary: the code, the message and the flag. The identifier text and
// the two numbers before the code stay empty and 0.
QByteArray J(int code, const QString& message, bool flag = false)
{
    return kvx::BuildJRecord(QString(), 0, 0, code, message, flag);
}
// The default vehicle 7 is the one that the reply tests expect back as TruckId.
QByteArray I(std::vector<int32_t> ids, int32_t truck = 7)
{
    return kvx::BuildIRecord(ids, truck);
}
// A record written by hand, fields joined by TAB between FS and ETB as given.
QByteArray Raw(const QString& inner)
{
    // The text is converted to code page 932. No TAB is added, so the caller writes the leading
    // one itself, as in "\tI".
    return kFs + ToCp932(inner) + kEtb;
}

// Accepts one client, reads its request and then writes the chunks one by one, each after the
// event loop has run, so that they reach the client as separate arrivals.
class ScriptedServer : public QObject {
public:
    // Set chunks and closeAfter before the client connects. With closeAfter false the server keeps
    // the connection open after the last chunk, so closing it is up to the client.
    QList<QByteArray> chunks;
    bool closeAfter = false;
    QByteArray request;
    // A QPointer turns null when the socket is deleted, which lets a late timer or a test see that
    // the client has gone.
    QPointer<QTcpSocket> peer;

    // Port 0 lets the system choose a free one, and the return value is the port really in use. A
    // given port serves the test whose server starts late.
    quint16 listen(quint16 port = 0)
    {
        server_.listen(QHostAddress::LocalHost, port);
        connect(&server_, &QTcpServer::newConnection, this, [this] {
            peer = server_.nextPendingConnection();
            connect(peer, &QTcpSocket::readyRead, this, [this] {
                request += peer->readAll();
                // A request may arrive in pieces, so they are collected until the closing byte is
                // there, and the answer starts after that.
                if (request.endsWith(kEtb))
                    QTimer::singleShot(0, this, [this] { sendNext(0); });
            });
        });
        return server_.serverPort();
    }

private:
    // Each call writes one chunk and sets a timer for the next. With two chunks the calls are 0, 1
    // and 2, and the last finds nothing left and closes the connection if asked to.
    void sendNext(int i)
    {
        // The client may have closed the connection during the 20 ms pause.
        if (!peer)
            return;
        if (i >= chunks.size()) {
            if (closeAfter)
                peer->disconnectFromHost();
            return;
        }
        peer->write(chunks[i]);
        // Hands the bytes to the system now, so that they are not held back and joined to the next
        // chunk.
        peer->flush();
        QTimer::singleShot(20, this, [this, i] { sendNext(i + 1); });
    }
    QTcpServer server_;
};

// Everything that a client signalled during one request, in the order of arrival within each list.
struct Dialogue {
    QStringList log;
    QList<int> progress;
    QList<KvxRegistration> registered;
    QStringList errors;
    bool errorFlag = false;
    // A count and not a flag, so that a second finished signal would be noticed.
    int finishedCount = 0;
    KvxClient::Outcome outcome = KvxClient::Outcome::Closed;
    QString socketError;
};

// Runs one request to its end and returns what was signalled. Client and server share this thread,
// so both move forward while qWaitFor runs the event loop. The server is not used here; the caller
// owns it and has to keep it alive until this returns.
Dialogue Talk(KvxWindowKind kind, ScriptedServer& server, quint16 port, const QByteArray& request, int graceMs = 0)
{
    Dialogue run;
    KvxClient client(kind);
    client.setConnectDelay(0);
    // With the default of 0 a refused connection ends the run at once.
    client.setConnectGrace(graceMs);
    QObject::connect(&client, &KvxClient::logLine, [&](const QString& t) { run.log << t; });
    // The lambdas write into run by reference. It is declared before the client and so outlives
    // it.
    QObject::connect(&client, &KvxClient::progress, [&](int c) { run.progress << c; });
    QObject::connect(&client, &KvxClient::registered, [&](const KvxRegistration& r) { run.registered << r; });
    QObject::connect(&client, &KvxClient::errorRecord, [&](int, const QString& text, bool flag) {
        run.errors << text;
        run.errorFlag = flag;
    });
    QObject::connect(&client, &KvxClient::finished, [&](KvxClient::Outcome o, const QString& e) {
        ++run.finishedCount;
        run.outcome = o;
        run.socketError = e;
    });
    client.start(port, request);
    EXPECT_TRUE(client.isActive());
    EXPECT_TRUE(QTest::qWaitFor([&] { return run.finishedCount > 0; }, 10000));
    EXPECT_FALSE(client.isActive());
    // Nothing more arrives after the end.
    QTest::qWait(50);
    // Still 1 after another 50 ms of event loop, so the end is reported once.
    EXPECT_EQ(run.finishedCount, 1);
    (void)server;
    return run;
}

const QString kStart = QStringLiteral("運行データ取込開始");

} // namespace

TEST(KvxClient, RequestFramesOfBothWindows)
{
    EXPECT_EQ(BuildCardReadRequest(QStringLiteral("/home/u/Documents/WorkPath")),
              QByteArray("\x1c\tread\t/home/u/Documents/WorkPath\t0\t\x17"));
    // Driver 12 and vehicle 34 differ so that a swap would show. The backup flag is the last
    // field, 1 here and 0 in the second frame.
    const QByteArray logger = BuildLoggerReadRequest(QStringLiteral("/w"), 12, 34, true);
    EXPECT_EQ(logger, QByteArray("\x1c\tread\t/w\t12\t100\t34\t0\t1\t\x17"));
    EXPECT_EQ(BuildLoggerReadRequest(QStringLiteral("/w"), 12, 34, false), QByteArray("\x1c\tread\t/w\t12\t100\t34\t0\t0\t\x17"));
    // The server's own parser finds every field of the logger frame, the backup flag included.
    const auto parsed = kvx::ParseRequestFrame(logger);
    ASSERT_TRUE(parsed.has_value());
    EXPECT_TRUE(parsed->isRead());
    EXPECT_GT(parsed->highestIndex(), 6);
    // Cut at TAB, the frame gives FS as 0, "read" as 1 and the folder as 2, so 12 is field 3, 100
    // field 4, 34 field 5 and the flag field 7.
    EXPECT_EQ(kvx::FrameNumber(parsed->Elements[3]), 12);
    EXPECT_EQ(kvx::FrameNumber(parsed->Elements[4]), 100);
    EXPECT_EQ(kvx::FrameNumber(parsed->Elements[5]), 34);
    EXPECT_EQ(kvx::FrameNumber(parsed->Elements[7]), 1);
    // The card frame stops before the data kind: the server reads no drivers from it.
    const auto card = kvx::ParseRequestFrame(BuildCardReadRequest(QStringLiteral("/w")));
    ASSERT_TRUE(card.has_value());
    // Cut the same way, the card frame has FS, "read", the folder, 0 and ETB, which are fields 0
    // to 4.
    EXPECT_LE(card->highestIndex(), 5);
}

TEST(KvxClient, RepliesHoweverTheyArrive)
{
    // The first case cuts this record into bytes 0 to 2, bytes 3 to 6 and the rest, so no single
    // arrival holds a complete record.
    const QByteArray j5 = J(5, QStringLiteral("x"));
    const QByteArray i1234 = I({1234});
    struct Case {
        const char* name;
        QList<QByteArray> chunks;
        QStringList log;   // after "運行データ取込開始"
    };
    const QString ins = QStringLiteral("レコードインサート開始");
    const QString insEnd = QStringLiteral("レコードインサート終了");
    const QString reg = QStringLiteral("1234番でDB登録しました。");
    // Every case ends with the same result record, so a reader that lost its place in the damaged
    // or foreign bytes before it would miss the last line. Records that cannot be used are passed
    // over without a line and without ending the dialogue. In the case with bytes outside frames,
    // a stray ETB comes before the next FS and must not count as a record.
    const QList<Case> cases = {
        {"one reply in three writes", {j5.left(3), j5.mid(3, 4), j5.mid(7), i1234}, {ins, reg}},
        {"J5 and J6 in one write", {j5 + J(6, QStringLiteral("y")), i1234}, {ins, insEnd, reg}},
        {"result split, then joined to nothing", {J(2, QString()) + i1234.left(5), i1234.mid(5)},
         {QStringLiteral("新規レコード作成"), reg}},
        {"bytes outside frames", {QByteArray("noise") + j5 + QByteArray("\r\n??"), QByteArray("\x17zz") + i1234}, {ins, reg}},
        {"a J record of three fields is skipped", {Raw(QStringLiteral("\tJ\t5")) + J(6, QString()), i1234}, {insEnd, reg}},
        {"a J record with no number is skipped", {J(1, QString()).replace("\t1\t", "\tx\t"), i1234}, {reg}},
        {"an unknown kind logs its third field", {Raw(QStringLiteral("\tK\t0\t伝言\t")), i1234}, {QStringLiteral("伝言"), reg}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new server for each case, since request and chunks belong to one connection.
        ScriptedServer server;
        server.chunks = c.chunks;
        const quint16 port = server.listen();
        const QByteArray request = BuildCardReadRequest(QStringLiteral("/tmp/WorkPath"));
        const Dialogue run = Talk(KvxWindowKind::Card, server, port, request);
        // Equality also shows that the request was sent once and with nothing added.
        EXPECT_EQ(server.request, request);
        EXPECT_EQ(run.log, QStringList{kStart} + c.log);
        EXPECT_EQ(run.outcome, KvxClient::Outcome::Registered);
        ASSERT_EQ(run.registered.size(), 1);
        EXPECT_EQ(run.registered[0].Ids, QList<int32_t>{1234});
        EXPECT_EQ(run.registered[0].TruckId, 7);
        EXPECT_FALSE(run.registered[0].IdsMissing);
        EXPECT_TRUE(run.errors.isEmpty());
        // The client closes the connection after the result; the server does not.
        EXPECT_TRUE(QTest::qWaitFor([&] { return !server.peer || server.peer->state() != QAbstractSocket::ConnectedState; }, 5000));
    }
}

TEST(KvxClient, CodeTablesOfTheTwoWindows)
{
    const QString notFound = QStringLiteral("有効データがありません");
    struct Case {
        const char* name;
        KvxWindowKind kind;
        QList<QByteArray> chunks;
        QStringList log;
        KvxClient::Outcome outcome;
        QString error;
        bool flag = false;
    };
    const QString reg = QStringLiteral("55番でDB登録しました。");
    // The same code can mean different things in the two windows: 7 is an error for the card
    // window and a plain message for the logger window, while 8 is an error for the first and
    // passed over by the second. The first case puts a result record straight after the error in
    // the same write, to show that it is ignored.
    const QList<Case> cases = {
        {"card: code 7 is an error", KvxWindowKind::Card, {J(3, QString()) + J(7, notFound) + I({55})},
         {QStringLiteral("レコードデータの構成開始")}, KvxClient::Outcome::ErrorRecord, notFound + QStringLiteral("。（エラーコード 7）")},
        {"card: code 8 is an error", KvxWindowKind::Card, {J(8, notFound)}, {}, KvxClient::Outcome::ErrorRecord,
         notFound + QStringLiteral("。（エラーコード 8）")},
        {"logger: code 7 logs its message", KvxWindowKind::Logger, {J(7, notFound), I({55})}, {notFound, reg},
         KvxClient::Outcome::Registered, QString()},
        {"logger: code 8 is passed over, later records count", KvxWindowKind::Logger, {J(8, notFound) + J(6, QString()) + I({55})},
         {QStringLiteral("レコードインサート終了"), reg}, KvxClient::Outcome::Registered, QString()},
        {"server error with its flag", KvxWindowKind::Logger, {J(93, notFound, true)}, {}, KvxClient::Outcome::ErrorRecord,
         notFound + QStringLiteral("。（エラーコード 93）"), true},
        {"database error", KvxWindowKind::Card, {J(91, QStringLiteral("DB書込失敗"))}, {}, KvxClient::Outcome::ErrorRecord,
         QStringLiteral("DB書込失敗。（エラーコード 91）")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedServer server;
        server.chunks = c.chunks;
        const quint16 port = server.listen();
        // The logger request is sent for both kinds, because the scripted server does not look at
        // it; the kind given to the client alone selects the table.
        const Dialogue run = Talk(c.kind, server, port, BuildLoggerReadRequest(QStringLiteral("/w"), 1, 2, false));
        EXPECT_EQ(run.log, QStringList{kStart} + c.log);
        EXPECT_EQ(run.outcome, c.outcome);
        // An empty error text marks the cases that end in a registration.
        if (c.error.isEmpty()) {
            EXPECT_TRUE(run.errors.isEmpty());
        } else {
            EXPECT_EQ(run.errors, QStringList{c.error});
            EXPECT_EQ(run.errorFlag, c.flag);
            EXPECT_TRUE(run.registered.isEmpty());   // records after an error are not handled
        }
    }
}

TEST(KvxClient, ResultRecords)
{
    const QString missing = QStringLiteral("DB登録しましたが、登録IDを取得できませんでした。");
    struct Case {
        const char* name;
        QByteArray record;
        QString logLine;
        QList<int32_t> ids;
        bool idsMissing;
    };
    // A result without identifiers still counts as registered, whether the field is missing or its
    // list is empty. It is reported through IdsMissing and its own log line, not as an error.
    const QList<Case> cases = {
        {"no identifier field", Raw(QStringLiteral("\tI")), missing, {}, true},
        {"an empty identifier list", I({}), missing, {}, true},
        {"one identifier", I({1234}), QStringLiteral("1234番でDB登録しました。"), {1234}, false},
        {"one per operation day", I({1234, 1235, 1236}), QStringLiteral("1234,1235,1236番でDB登録しました。"), {1234, 1235, 1236}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedServer server;
        server.chunks = {c.record};
        const quint16 port = server.listen();
        const Dialogue run = Talk(KvxWindowKind::Card, server, port, BuildCardReadRequest(QStringLiteral("/w")));
        EXPECT_EQ(run.log, (QStringList{kStart, c.logLine}));
        ASSERT_EQ(run.registered.size(), 1);
        EXPECT_EQ(run.registered[0].Ids, c.ids);
        EXPECT_EQ(run.registered[0].IdsMissing, c.idsMissing);
        // The text function must give the same line as the log, so a window can use either.
        EXPECT_EQ(KvxClient::RegisteredText(run.registered[0]), c.logLine);
        EXPECT_EQ(run.outcome, KvxClient::Outcome::Registered);
    }
}

TEST(KvxClient, RefusedAndLostConnectionsAreLogged)
{
    {
        SCOPED_TRACE("refused");
        quint16 port = 0;
        {
            // Listening on port 0 yields a free port, and the end of the block closes it again.
            // Nothing listens there afterwards, so the connection is refused.
            QTcpServer probe;
            probe.listen(QHostAddress::LocalHost, 0);
            port = probe.serverPort();
        }
        // Does not listen; it is there to fill Talk's parameter.
        ScriptedServer none;
        const Dialogue run = Talk(KvxWindowKind::Card, none, port, BuildCardReadRequest(QStringLiteral("/w")));
        EXPECT_EQ(run.outcome, KvxClient::Outcome::SocketError);
        EXPECT_EQ(run.socketError, QStringLiteral("取込サーバーに接続できません(ポート %1)。取込サーバーが起動しているか、ポートの設定を確認してください。").arg(port));
        // The start line is missing because it is written once the connection stands, and here it
        // did not come about.
        EXPECT_EQ(run.log, QStringList{run.socketError});
    }
    {
        SCOPED_TRACE("server gone before its result");
        ScriptedServer server;
        // A progress record and then the end of the connection. Without a result record the
        // closing is an error, even though the server closed it in good order.
        server.chunks = {J(2, QString())};
        server.closeAfter = true;
        const quint16 port = server.listen();
        const Dialogue run = Talk(KvxWindowKind::Card, server, port, BuildCardReadRequest(QStringLiteral("/w")));
        EXPECT_EQ(run.outcome, KvxClient::Outcome::SocketError);
        EXPECT_EQ(run.socketError, QStringLiteral("取込サーバーとの接続が切断されました(ポート %1)。").arg(port));
        // The line of the record that did arrive comes before the error.
        EXPECT_EQ(run.log, (QStringList{kStart, QStringLiteral("新規レコード作成"), run.socketError}));
        EXPECT_TRUE(run.registered.isEmpty());
    }
}

TEST(KvxClient, AServerStillStartingIsWaitedForWithinTheGrace)
{
    quint16 port = 0;
    {
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost, 0);
        port = probe.serverPort();
    }
    ScriptedServer late;
    late.chunks = {I({5})};
    // Runs inside Talk's event loop. The server appears after 700 ms, well within the grace of
    // 5000 ms, so the client has to go on trying after the first refusals.
    QTimer::singleShot(700, &late, [&] { late.listen(port); });
    const Dialogue run = Talk(KvxWindowKind::Card, late, port, BuildCardReadRequest(QStringLiteral("/w")), 5000);
    EXPECT_EQ(run.outcome, KvxClient::Outcome::Registered);
    // value(0) gives an empty text for an empty log, so a failure is reported instead of stopping
    // the program.
    EXPECT_EQ(run.log.value(0), kStart);   // the refusals before it left no line
}

TEST(KvxClient, RecordsArrivingWhileTheWindowRepaintsAreNotLeftInTheSocket)
{
    // The windows repaint inside each log line without handling sockets; the result that
    // arrives meanwhile must still be handled.
    ScriptedServer server;
    // The records leave 20 ms apart, so the second and third are written about 20 and 40 ms after
    // the first, inside the 60 ms that a log line takes below.
    server.chunks = {J(5, QString()), J(6, QString()), I({8})};
    const quint16 port = server.listen();
    KvxClient client(KvxWindowKind::Logger);
    client.setConnectDelay(0);
    QStringList log;
    int registered = 0;
    QObject::connect(&client, &KvxClient::logLine, [&](const QString& t) {
        log << t;
        QElapsedTimer t0;
        t0.start();
        // The server's timers still fire in this loop, so its writes go out, but the client gets
        // no notice of the data. After returning from the signal it has to look for waiting bytes
        // itself, or the result would stay unread.
        while (t0.elapsed() < 60)
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents | QEventLoop::ExcludeSocketNotifiers);
    });
    QObject::connect(&client, &KvxClient::registered, [&] { ++registered; });
    client.start(port, BuildLoggerReadRequest(QStringLiteral("/w"), 1, 2, false));
    // Would run into its limit of 10 seconds if the result were left in the socket; the log is
    // then printed to show how far it got.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !client.isActive(); }, 10000)) << log.join(u'|').toStdString();
    EXPECT_EQ(registered, 1);
    EXPECT_EQ(log.value(log.size() - 1), QStringLiteral("8番でDB登録しました。"));
}

TEST(KvxClient, WaitsBeforeConnectingAndAbortsSilently)
{
    ScriptedServer server;
    server.chunks = {I({1})};
    const quint16 port = server.listen();
    KvxClient client(KvxWindowKind::Card);
    // Counts both signals together, as neither may come after an abort.
    int emitted = 0;
    QObject::connect(&client, &KvxClient::logLine, [&] { ++emitted; });
    QObject::connect(&client, &KvxClient::finished, [&] { ++emitted; });
    client.setConnectDelay(100);
    client.start(port, BuildCardReadRequest(QStringLiteral("/w")));
    // The connection waits for the timer: nothing has reached the server before the loop runs.
    EXPECT_TRUE(server.request.isEmpty());
    // Called before the event loop has run, so the 100 ms timer is still pending and must be
    // stopped.
    client.abort();
    EXPECT_FALSE(client.isActive());
    // Three times the connect delay: a timer that was still alive would have fired and brought a
    // request to the server.
    QTest::qWait(300);
    EXPECT_TRUE(server.request.isEmpty());
    EXPECT_EQ(emitted, 0);
}
