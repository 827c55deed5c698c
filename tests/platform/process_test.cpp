// Finding and ending processes through /proc, on processes this test starts itself.
#include "platform/Processes.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QThread>
#include <gtest/gtest.h>

namespace {

// Takes a fresh snapshot on each call, so the answer holds only for that moment. The name is
// written on a match alone; otherwise the caller's string keeps its earlier value.
bool Listed(qint64 pid, QString* name = nullptr)
{
    for (const ProcessEntry& p : ListOwnProcesses())
        if (p.pid == pid) {
            if (name)
                *name = p.name;
            return true;
        }
    return false;
}

} // namespace

TEST(Processes, NamesMatchWithoutCaseAndExtension)
{
    struct Case { const char* process; const char* wanted; bool match; };
    // The whole name must match, not a prefix: "KVX2" is not "KVX.EXE". An empty wanted name
    // matches nothing, not even an empty process name.
    const Case cases[] = {
        {"KVX", "KVX.EXE", true}, {"kvx", "KVX.EXE", true}, {"KVX", "kvx", true},
        {"KVX.EXE", "KVX", true}, {"/opt/zz/KVX", "KVX.EXE", true}, {"KVX2", "KVX.EXE", false},
        {"kvx_standin", "KVX", false}, {"KVX", "", false}, {"", "", false}, {"zizodazuda", "/GPSTOOL", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ProcessNameMatches(QString::fromLatin1(c.process), QString::fromLatin1(c.wanted)), c.match)
            << c.process << " / " << c.wanted;
}

TEST(Processes, StartFindAndEnd)
{
    const QString me = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    QString name;
    ASSERT_TRUE(Listed(QCoreApplication::applicationPid(), &name));
    EXPECT_EQ(name, me);
    EXPECT_FALSE(EndProcess(QCoreApplication::applicationPid()));   // never itself
    EXPECT_FALSE(EndProcess(1));

    // The 30 seconds limit how long a leftover process lives if an assertion leaves the test
    // early.
    const qint64 pid = StartDetachedProcess(QStringLiteral("/bin/sleep"), {QStringLiteral("30")});
    ASSERT_GT(pid, 0);
    ASSERT_TRUE(Listed(pid, &name));
    EXPECT_EQ(name, QStringLiteral("sleep"));
    EXPECT_TRUE(ProcessIsAlive(pid));
    EXPECT_TRUE(EndProcess(pid));
    // Checked with no wait in between, so EndProcess may return true only once the process has
    // really ended.
    EXPECT_FALSE(ProcessIsAlive(pid));
    EXPECT_FALSE(Listed(pid));   // gone, or a zombie, which is not listed
    EXPECT_FALSE(EndProcess(pid));

    // A program that ignores the request to end is killed after the grace time.
    const qint64 stubborn = StartDetachedProcess(QStringLiteral("/bin/sh"),
                                                 {QStringLiteral("-c"), QStringLiteral("trap '' TERM; exec sleep 30")});
    ASSERT_GT(stubborn, 0);
    QElapsedTimer t;
    t.start();
    // An ignored signal stays ignored across exec, so once the name is "sleep" the trap is surely
    // in place. Ending it earlier could hit the shell before its trap and miss the kill path.
    while (!Listed(stubborn, &name) || name != QLatin1String("sleep")) {
        ASSERT_LT(t.elapsed(), 5000);
        QThread::msleep(10);
    }
    EXPECT_TRUE(EndProcess(stubborn, 200));
    EXPECT_FALSE(ProcessIsAlive(stubborn));

    // 0 is the failure value, which is why the starts above require a pid greater than 0.
    EXPECT_EQ(StartDetachedProcess(QStringLiteral("/no/such/program"), {}), 0);
}
