// The service in this process with a pipeline that only answers: frames too long to keep,
// connections that stay idle while another client waits, and work folders that would lead
// out of the work root through a link.
#include "core/ServerLog.h"
#include "platform/Cp932.h"
#include "server/KvxService.h"
#include "server/ServerSettings.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>
#include <gtest/gtest.h>
#include <functional>
#include <utility>

using namespace kvx;

namespace {

// Runs the event loop until `done` holds or `ms` have passed; whether it holds.
template <class F>
bool waitFor(F done, int ms)
{
    QDeadlineTimer deadline(ms);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
    return true;
}

void wait(int ms)
{
    waitFor([] { return false; }, ms);
}

// Answers every import with its "I" record and remembers the folders it was given; `during`
// runs once inside the next import, as what happens while it runs.
class AnsweringPipeline : public ImportPipeline {
public:
    void DataIO(ReadRequest& request, KvxReplySink& reply) override
    {
        folders << request.Folder;
        if (auto f = std::exchange(during, nullptr))
            f(request);
        reply.SendReply(request, QStringLiteral("I"), 0);
    }
    QStringList folders;
    std::function<void(const ReadRequest&)> during;
};

class KvxServiceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        QDir().mkpath(dir.filePath("docs"));
        QDir().mkpath(dir.filePath("common/QUORBA"));
        SetServerLogFolders(dir.filePath("docs"), dir.filePath("common"));
        root = dir.filePath("WorkPath");
        outside = dir.filePath("elsewhere");
        QDir().mkpath(root);
        QDir().mkpath(outside);
        context.WorkRoot = root;
        context.Config.StartMode = 0;
        service = std::make_unique<KvxService>(context, pipeline);
        ASSERT_TRUE(service->Listen(QHostAddress::LocalHost, 0, nullptr));
    }
    void TearDown() override
    {
        service.reset();
        SetServerLogFolders(QString(), QString());
    }

    bool connect(QTcpSocket& s)
    {
        s.connectToHost(QHostAddress::LocalHost, service->port());
        return waitFor([&] { return s.state() == QAbstractSocket::ConnectedState; }, 5000);
    }
    // Records that arrive on the socket within `ms` (the event loop runs meanwhile).
    QList<QStringList> records(QTcpSocket& s, int count, int ms = 5000)
    {
        QList<QStringList> out;
        waitFor(
            [&] {
                buffers[&s].append(s.readAll());
                while (auto f = buffers[&s].takeFrame())
                    out << SplitRecord(*f);
                return out.size() >= count;
            },
            ms);
        return out;
    }
    QString log() const
    {
        QFile f(ServerLogFilePath());
        return f.open(QIODevice::ReadOnly) ? FromCp932(f.readAll()) : QString();
    }

    QTemporaryDir dir;
    QString root, outside;
    ServerContext context;
    AnsweringPipeline pipeline;
    std::unique_ptr<KvxService> service;
    std::map<QTcpSocket*, KvxFrameBuffer> buffers;
};

TEST_F(KvxServiceTest, AnOverlongFrameIsLoggedAndARequestAnswered)
{
    QTcpSocket client;
    ASSERT_TRUE(connect(client));
    // A "read" whose folder never ends: dropped, logged, and answered with "J" 93.
    QByteArray head("\x1c\tread\t");
    head += ToCp932(root + "/");
    client.write(head + QByteArray(KvxFrameBuffer::kMaxPending + 100, 'a'));
    const QList<QStringList> replies = records(client, 1);
    ASSERT_EQ(replies.size(), 1) << log().toStdString();
    EXPECT_EQ(replies[0].value(0), "J");
    EXPECT_EQ(replies[0].value(1), "93");
    EXPECT_TRUE(log().contains("was dropped")) << log().toStdString();
    EXPECT_TRUE(pipeline.folders.isEmpty());

    // Endless garbage after an FS names no request: logged only; the connection still serves.
    client.write(QByteArray("\x1c") + QByteArray(KvxFrameBuffer::kMaxPending + 100, 'b'));
    EXPECT_TRUE(records(client, 1, 500).isEmpty());
    EXPECT_EQ(log().count("was dropped"), 2);
    QDir().mkpath(root + "/card");
    client.write(BuildRequestFrame({"read", root + "/card", "0"}));
    const QList<QStringList> served = records(client, 1);
    ASSERT_EQ(served.size(), 1);
    EXPECT_EQ(served[0].value(0), "I");
}

TEST_F(KvxServiceTest, AnIdleClientMakesWayForOneThatWaits)
{
    service->SetIdleLimit(200);
    QTcpSocket idle, waiting;
    ASSERT_TRUE(connect(idle));
    idle.write("\x1c\tread");   // never finished
    // Idle without anyone waiting: kept.
    wait(400);
    EXPECT_EQ(idle.state(), QAbstractSocket::ConnectedState);
    EXPECT_FALSE(log().contains("another client waits"));

    ASSERT_TRUE(connect(waiting));
    waiting.write(BuildRequestFrame({"read", root + "/card", "0"}));
    const QList<QStringList> served = records(waiting, 1);
    ASSERT_EQ(served.size(), 1) << log().toStdString();
    EXPECT_EQ(served[0].value(0), "I");
    EXPECT_TRUE(waitFor([&] { return idle.state() == QAbstractSocket::UnconnectedState; }, 5000));
    EXPECT_TRUE(log().contains("another client waits")) << log().toStdString();
}

// A second client asks for the folder while its import runs; the import registers it and
// empties the folder. The second is told the folder was in hand, not that it holds no data;
// once the folder holds data again, a request for it is imported as usual.
TEST_F(KvxServiceTest, ASecondRequestForAFolderInHandIsToldSo)
{
    const QString folder = root + "/gps";
    const auto fill = [&] {
        QDir().mkpath(folder);
        QFile f(folder + "/MtkData.bin");
        return f.open(QIODevice::WriteOnly) && f.write("x") == 1;
    };
    ASSERT_TRUE(fill());
    const QByteArray request = BuildRequestFrame({"read", folder, "5", "100"});
    QTcpSocket first, second;
    pipeline.during = [&](const ReadRequest& r) {
        // The server is inside the import: the connection waits in the listener's queue.
        second.connectToHost(QHostAddress::LocalHost, service->port());
        EXPECT_TRUE(second.waitForConnected(5000));
        second.write(request);
        EXPECT_TRUE(second.waitForBytesWritten(5000));
        QDir(r.Folder).removeRecursively();   // registered: the work folder is deleted
    };
    ASSERT_TRUE(connect(first));
    first.write(request);
    ASSERT_EQ(records(first, 1).value(0).value(0), "I");
    first.disconnectFromHost();

    QList<QStringList> replies = records(second, 1);
    ASSERT_EQ(replies.size(), 1) << log().toStdString();
    EXPECT_EQ(replies[0].value(0), "J");
    EXPECT_EQ(replies[0].value(1), "93");
    EXPECT_EQ(replies[0].value(2), QStringLiteral("このフォルダは別の取込要求で取込中です"));
    EXPECT_EQ(pipeline.folders.size(), 1);
    EXPECT_TRUE(log().contains("came while it was being imported")) << log().toStdString();

    ASSERT_TRUE(fill());
    second.write(request);
    replies = records(second, 1);
    ASSERT_EQ(replies.size(), 1);
    EXPECT_EQ(replies[0].value(0), "I");
    EXPECT_EQ(pipeline.folders.size(), 2);
}

TEST_F(KvxServiceTest, WorkFoldersAreJudgedAndWorkedOnResolved)
{
    // A link inside the work root leading out of it, and a folder below the link that does not
    // exist yet: refused, and nothing is imported.
    ASSERT_TRUE(QFile::link(outside, root + "/out"));
    ASSERT_TRUE(QFile::link(root, dir.filePath("rootlink")));
    EXPECT_EQ(ResolveRequestFolder(root + "/out/new/deeper"), QFileInfo(outside).canonicalFilePath() + "/new/deeper");
    EXPECT_FALSE(IsInsideWorkRoot(root + "/out/new", root));
    EXPECT_FALSE(IsInsideWorkRoot(root + "/out", root));
    EXPECT_FALSE(IsInsideWorkRoot(root + "/../elsewhere/x", root));
    EXPECT_FALSE(IsInsideWorkRoot(root, root));
    EXPECT_TRUE(IsInsideWorkRoot(root + "/new/deeper", root));
    EXPECT_TRUE(IsInsideWorkRoot(dir.filePath("rootlink") + "/new", root));

    QTcpSocket client;
    ASSERT_TRUE(connect(client));
    client.write(BuildRequestFrame({"read", root + "/out/new", "0"}));
    QList<QStringList> replies = records(client, 1);
    ASSERT_EQ(replies.size(), 1);
    EXPECT_EQ(replies[0].value(1), "93");
    EXPECT_TRUE(pipeline.folders.isEmpty());

    // A folder reached through a link into the root is imported at its resolved place.
    client.write(BuildRequestFrame({"read", dir.filePath("rootlink") + "\\new", "0"}));
    replies = records(client, 1);
    ASSERT_EQ(replies.size(), 1);
    EXPECT_EQ(replies[0].value(0), "I");
    ASSERT_EQ(pipeline.folders.size(), 1);
    EXPECT_EQ(pipeline.folders[0], QFileInfo(root).canonicalFilePath() + "/new");
}

} // namespace

// A "read" that names no folder, as a client builds it or with the folder field left out, is
// answered with a message the client can show whole; the connection still serves.
TEST_F(KvxServiceTest, AReadWithoutAFolderIsAnsweredPlainly)
{
    QTcpSocket client;
    ASSERT_TRUE(connect(client));
    for (const QByteArray& frame : {BuildRequestFrame({"read"}), BuildRequestFrame({"read", ""}), QByteArray("\x1c\tread\x17")}) {
        SCOPED_TRACE(frame.toStdString());
        client.write(frame);
        const QList<QStringList> replies = records(client, 1);
        ASSERT_EQ(replies.size(), 1) << log().toStdString();
        EXPECT_EQ(replies[0].value(0), "J");
        EXPECT_EQ(replies[0].value(1), "93");
        EXPECT_EQ(replies[0].value(2), QStringLiteral("取込作業フォルダが指定されていないため読み込めません"));
    }
    EXPECT_TRUE(pipeline.folders.isEmpty());
    QDir().mkpath(root + "/card");
    client.write(BuildRequestFrame({"read", root + "/card", "0"}));
    EXPECT_EQ(records(client, 1).value(0).value(0), "I");
}
