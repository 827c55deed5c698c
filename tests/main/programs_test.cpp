// The two programs start and answer their informational switches without a display.
#include <QCoreApplication>
#include <QProcess>
#include <gtest/gtest.h>

namespace {
QString binDir() { return QStringLiteral(ZZ_BIN_DIR); }
}

TEST(Programs, AnswerInformationalSwitchesHeadless)
{
    struct Case { const char* program; const char* arg; const char* expected; };
    const Case cases[] = {
        {"zizodazuda", "--version", "zizodazuda"},
        {"KVX", "--help", "usage: KVX"},
    };
    for (const Case& c : cases) {
        QProcess p;
        QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
        e.remove(QStringLiteral("DISPLAY"));
        p.setProcessEnvironment(e);
        p.start(binDir() + QLatin1Char('/') + QLatin1String(c.program), {QLatin1String(c.arg)});
        ASSERT_TRUE(p.waitForFinished(20000)) << c.program;
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit) << c.program;
        EXPECT_EQ(p.exitCode(), 0) << c.program;
        EXPECT_TRUE(p.readAllStandardOutput().contains(c.expected)) << c.program;
    }
}
