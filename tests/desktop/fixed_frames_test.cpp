// Fixed frames under a real window manager: a window that the system gives a fixed border can be
// neither resized nor maximised, as the window manager reads it (its allowed actions).
#include "chartwindows/PrintPrv.h"
#include "core/GlobalConfig.h"
#include "trip/TripData.h"

#include <QGuiApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// The actions the window manager allows on the window, as xprop reports them; empty when
// it reports none (yet).
QString AllowedActions(const QWidget* w)
{
    QProcess xprop;
    xprop.start(QStringLiteral("xprop"), {QStringLiteral("-id"), QString::number(w->winId()),
                                          QStringLiteral("_NET_WM_ALLOWED_ACTIONS")});
    if (!xprop.waitForFinished(5000))
        return QString();
    const QString out = QString::fromLocal8Bit(xprop.readAllStandardOutput());
    return out.contains(QLatin1Char('=')) ? out : QString();
}

} // namespace

TEST(FixedFrames, ChartPrintPreviewCanBeNeitherResizedNorMaximised)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        GTEST_SKIP() << "needs an X display with a window manager: run through under-window-manager.sh";
    if (QStandardPaths::findExecutable(QStringLiteral("xprop")).isEmpty())
        GTEST_SKIP() << "needs xprop";
    TheConfig() = GlobalConfig{};
    TheTrip() = TripRecords{};
    PrintPrv preview;
    preview.show();
    QString actions;
    ASSERT_TRUE(QTest::qWaitFor([&] { return !(actions = AllowedActions(&preview)).isEmpty(); }, 10000))
        << "the window manager reports no actions";
    EXPECT_TRUE(actions.contains(QStringLiteral("_NET_WM_ACTION_CLOSE"))) << actions.toStdString();
    // The window asks for no minimise button either, but openbox offers minimising to every
    // window it frames, whatever the window asks.
    EXPECT_FALSE(actions.contains(QStringLiteral("_NET_WM_ACTION_MAXIMIZE"))) << actions.toStdString();
    EXPECT_FALSE(actions.contains(QStringLiteral("_NET_WM_ACTION_RESIZE"))) << actions.toStdString();
    preview.close();
}
