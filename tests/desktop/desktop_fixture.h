#pragma once
// The program's own windows (real_windows_support.h) under a real window manager: skipped
// without one, and the main window started on an empty database once it is framed.
#include "mainwindow/real_windows_support.h"

#include "xcb_windows.h"

#include <QGuiApplication>

class DesktopWindowsTest : public RealWindowsTest {
protected:
    void SetUp() override
    {
        RealWindowsTest::SetUp();
        if (QGuiApplication::platformName() != QLatin1String("xcb") || !xcbwin::Xcb())
            GTEST_SKIP() << "needs an X display with a window manager: run through under-window-manager.sh";
    }
    // The main window on an empty database of the full schema, framed and settled.
    void StartOnEmptyDb(TestDb& db)
    {
        ZZ_REQUIRE_TEST_DB(db);
        tripDay_ = QDate(2024, 5, 1);
        ASSERT_NO_FATAL_FAILURE(Start(db));
        ASSERT_TRUE(xcbwin::Settled(screen_.data())) << "no window manager frames the windows";
    }
};
