// The report settings page: あり/なし and OK set the ranking's button-count flag and its
// setting; キャンセル leaves both; the page is offered to the settings window by name.
#include "reports/FrmReportSet.h"
#include "reports/ReportWindows.h"

#include "core/ConfigLoader.h"
#include "coregui/ScriptedDialogService.h"
#include "core/GlobalConfig.h"
#include "core/SettingsStore.h"
#include "coregui/WindowRegistry.h"
#include "settings/AdminMenuNodes.h"

#include <QFile>
#include <algorithm>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Reads the setting back from the store, not from TheConfig, so the tests can check flag and
// setting apart. QString's == treats null and empty alike, so a case with nothing stored matches
// either form.
QString Stored()
{
    return GetIniSetting(QStringLiteral("Vantelo"), QStringLiteral("ReportSet"), QStringLiteral("RankingOptPrint"));
}

// Each test gets its own temporary settings directory. The flag lives in the global configuration,
// so it is saved in SetUp and put back in TearDown; GoogleTest runs TearDown even when an
// assertion in SetUp fails.
class ReportSetPageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        saved_ = TheConfig().RankingOptPrint;
        // The variable is set before InitSettingsLocation, and SettingsFilePath is asked only
        // after that call has succeeded.
        qputenv("ZZ_SETTINGS_DIR", dir_.path().toUtf8());
        ASSERT_TRUE(InitSettingsLocation());
        QFile f(SettingsFilePath());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // No explicit close is needed: f goes out of scope at the end of SetUp, which flushes and
        // closes the file before the test body runs.
        f.write("[Config]\r\nZozevuzevaZar=True\r\n");
    }
    void TearDown() override
    {
        // The QPointer is null if the test has already deleted the page, and deleting null does
        // nothing.
        delete page.data();
        WindowRegistry::Reset();
        ResetSettingsPages();
        qunsetenv("ZZ_SETTINGS_DIR");
        TheConfig().SettingsLocation = {};
        TheConfig().RankingOptPrint = saved_;
    }
    // Builds a fresh page and overwrites the pointer to the last one, so a caller that opens
    // several must delete each before the next call. The flag has to be set beforehand, since the
    // page shows it on opening. The wait uses EXPECT because GoogleTest's ASSERT macros cannot be
    // used in a function that returns a value.
    FrmReportSet* open()
    {
        page = new FrmReportSet;
        page->show();
        page->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(page));
        return page;
    }
    QTemporaryDir dir_;
    ScopedDialogService dialogs;
    QPointer<FrmReportSet> page;
    bool saved_ = false;
};

} // namespace

TEST_F(ReportSetPageTest, ShowsTheFlagAndOkStoresTheChoiceWhileCancelLeavesBoth)
{
    struct Case {
        const char* name;
        bool flag;          // the flag when the page opens
        QString stored;     // the setting when the page opens
        int click;          // 0 あり, 1 なし, -1 untouched
        bool ok;            // OK, else キャンセル
        bool flagAfter;
        QString storedAfter;
    };
    const QString none;
    const Case cases[] = {
        {"あり then OK", false, QStringLiteral("False"), 0, true, true, QStringLiteral("True")},
        {"なし then OK", true, QStringLiteral("True"), 1, true, false, QStringLiteral("False")},
        {"OK untouched writes the value again", true, none, -1, true, true, QStringLiteral("True")},
        {"OK untouched, off", false, none, -1, true, false, QStringLiteral("False")},
        {"あり then キャンセル", false, QStringLiteral("False"), 0, false, false, QStringLiteral("False")},
        {"なし then キャンセル", true, QStringLiteral("True"), 1, false, true, QStringLiteral("True")},
        {"キャンセル with nothing stored", false, none, 0, false, false, none},
    };
    // For example, "なし then OK" opens with the flag true and "True" stored, clicks option 1, and
    // must end with false and "False". The "untouched" case with the flag true and nothing stored
    // shows that the buttons follow the flag, not the setting.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TheConfig().RankingOptPrint = c.flag;
        SaveIniSetting(QStringLiteral("Vantelo"), QStringLiteral("ReportSet"), QStringLiteral("RankingOptPrint"),
                       c.stored);
        ASSERT_EQ(Stored(), c.stored);
        FrmReportSet* p = open();
        EXPECT_EQ(p->option(0)->isChecked(), c.flag);
        EXPECT_EQ(p->option(1)->isChecked(), !c.flag);
        EXPECT_TRUE(p->okButton()->isEnabled());
        if (c.click >= 0) {
            QTest::mouseClick(p->option(c.click), Qt::LeftButton);
            EXPECT_TRUE(p->option(c.click)->isChecked());
            // The options are numbered 0 and 1, so 1 - click is the other button of the pair.
            EXPECT_FALSE(p->option(1 - c.click)->isChecked());
        }
        QTest::mouseClick(c.ok ? p->okButton() : p->cancelButton(), Qt::LeftButton);
        EXPECT_FALSE(p->isVisible());
        EXPECT_EQ(TheConfig().RankingOptPrint, c.flagAfter);
        EXPECT_EQ(Stored(), c.storedAfter);
        // Closing merely hides the page, which is why p could still be queried above. Deleting it
        // here clears the QPointer before the next round opens another.
        delete page.data();
    }
    EXPECT_TRUE(dialogs->messages().isEmpty());
}

TEST_F(ReportSetPageTest, TheNextStartReadsTheChoiceBackOnlyInTheLoggerModel)
{
    TheConfig().RankingOptPrint = false;
    FrmReportSet* p = open();
    QTest::mouseClick(p->option(0), Qt::LeftButton);
    QTest::mouseClick(p->okButton(), Qt::LeftButton);
    bool flag = false;
    // The order matters: the first read leaves flag true, so the false after the second shows that
    // the other model overwrites it rather than leaving it alone.
    ReadRankingOptPrint(flag, 1);
    EXPECT_TRUE(flag);
    ReadRankingOptPrint(flag, 0);
    EXPECT_FALSE(flag);
}

TEST_F(ReportSetPageTest, RegisteredAsAPageOfTheSettingsWindowAndAsAForm)
{
    // The GPS-logger model's tree offers it; that model keeps the choice across starts.
    EXPECT_EQ(PageForNode(QStringLiteral("93Menu")).FormName, QStringLiteral("frmReportSet"));
    AdminMenuFlags gps;
    gps.SystemModel = 1;
    const QList<AdminMenuNode> nodes = BuildAdminMenuNodes(gps);
    EXPECT_TRUE(std::any_of(nodes.cbegin(), nodes.cend(),
                            [](const AdminMenuNode& n) { return n.Key == u"93Menu" && n.Caption == u"帳票設定"; }));
    RegisterReportForms();
    ASSERT_TRUE(HasSettingsPage(QStringLiteral("frmReportSet")));
    // The host owns the page created below as its Qt child and destroys it at the end of the test.
    // The form from the registry is deleted by hand instead.
    QWidget host;
    QWidget* w = CreateSettingsPage(QStringLiteral("frmReportSet"), &host, 0);
    ASSERT_NE(qobject_cast<FrmReportSet*>(w), nullptr);
    EXPECT_EQ(w->parent(), &host);
    QWidget* form = WindowRegistry::Load(QStringLiteral("frmReportSet"));
    EXPECT_NE(qobject_cast<FrmReportSet*>(form), nullptr);
    delete form;
}
