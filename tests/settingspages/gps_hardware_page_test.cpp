// Tree node 52 opens the logger configuration page.
#include "settings/AdminMenuNodes.h"
#include "settingspages/GpsHardwarePage.h"

#include "coregui/ScriptedDialogService.h"
#include "coregui/WindowRegistry.h"
#include "devicewindows/FrmGpsHardwareConfig.h"

#include <gtest/gtest.h>

// Checks that both keys of node 52 lead to one form name, and that creating the page by that name
// gives a child of the passed widget, which the window registry finds until the page is closed.
// The page and window registries are shared by the whole process, so both are reset before and
// after.
TEST(GpsHardwarePage, NodeFiftyTwoCreatesTheLoggerPage)
{
    ScopedDialogService dialogs;
    WindowRegistry::Reset();
    ResetSettingsPages();
    RegisterGpsHardwarePage();
    for (const char* key : {"52Menu", "52Child"})
        EXPECT_EQ(PageForNode(QString::fromLatin1(key)).FormName, QStringLiteral("frmGpsHardwareConfig"));
    ASSERT_TRUE(HasSettingsPage(QStringLiteral("frmGpsHardwareConfig")));
    QWidget parent;
    QWidget* page = CreateSettingsPage(QStringLiteral("frmGpsHardwareConfig"), &parent, 0);
    ASSERT_NE(qobject_cast<FrmGpsHardwareConfig*>(page), nullptr);
    EXPECT_EQ(page->parentWidget(), &parent);
    EXPECT_EQ(WindowRegistry::Find(QStringLiteral("frmGpsHardwareConfig")), page);
    page->close();
    EXPECT_EQ(WindowRegistry::Find(QStringLiteral("frmGpsHardwareConfig")), nullptr);
    ResetSettingsPages();
    WindowRegistry::Reset();
}
