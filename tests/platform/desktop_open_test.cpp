// Handing a file to the desktop through a stand-in xdg-open on PATH: its exit status is the
// answer (no program registered, failure, success), a launcher still running after the wait
// counts as opened and is left running, and a missing xdg-open opens nothing.
#include "platform/DesktopOpen.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

namespace {

class DesktopOpenTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QByteArray savedPath = qgetenv("PATH");

    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        qputenv("PATH", dir.path().toLocal8Bit());
    }
    void TearDown() override { qputenv("PATH", savedPath); }

    // An xdg-open that writes its argument to "handed" and then runs `body`.
    void FakeXdgOpen(const QByteArray& body)
    {
        QFile f(dir.filePath(QStringLiteral("xdg-open")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("#!/bin/sh\nprintf '%s' \"$1\" > '" + dir.filePath(QStringLiteral("handed")).toLocal8Bit() + "'\n" + body + "\n");
        f.close();
        f.setPermissions(f.permissions() | QFileDevice::ExeOwner);
    }
    QString Handed()
    {
        QFile f(dir.filePath(QStringLiteral("handed")));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }
};

TEST_F(DesktopOpenTest, ExitStatusIsTheAnswer)
{
    const QString file = dir.filePath(QStringLiteral("車両マスタ.csv"));
    const struct {
        const char* body;
        bool opened;
    } cases[] = {
        {"echo \"xdg-open: no method available for opening '$1'\" >&2; exit 3", false},
        {"exit 4", false},
        {"kill -9 $$", false},
        {"exit 0", true},
    };
    for (const auto& c : cases) {
        FakeXdgOpen(c.body);
        QFile::remove(dir.filePath(QStringLiteral("handed")));
        EXPECT_EQ(OpenWithDesktopProgram(file), c.opened) << c.body;
        EXPECT_EQ(Handed(), file) << c.body;
    }
}

TEST_F(DesktopOpenTest, LauncherStillRunningCountsAsOpenedAndIsLeftRunning)
{
    const QString done = dir.filePath(QStringLiteral("done"));
    // Runs the "program" in its own place, as xdg-open does without a desktop launcher.
    FakeXdgOpen("sleep 1; touch '" + done.toLocal8Bit() + "'");
    qputenv("PATH", dir.path().toLocal8Bit() + ":/usr/bin:/bin");
    EXPECT_TRUE(OpenWithDesktopProgram(dir.path(), 200));
    EXPECT_FALSE(QFile::exists(done));
    QDeadlineTimer deadline(20000);
    while (!QFile::exists(done) && !deadline.hasExpired())
        QThread::msleep(20);
    EXPECT_TRUE(QFile::exists(done)) << "the program was stopped when the wait ended";
}

TEST_F(DesktopOpenTest, NothingToStartOpensNothing)
{
    EXPECT_FALSE(OpenWithDesktopProgram(dir.filePath(QStringLiteral("a.csv"))));
    FakeXdgOpen("exit 0");
    EXPECT_FALSE(OpenWithDesktopProgram(QString()));
}

} // namespace
