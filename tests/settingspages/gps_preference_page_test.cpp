// The GPS preference page on a real database: the log format bits, the alarm boxes' ranges,
// the row it inserts or updates, and a failed save.
#include "settingspages/FrmGpsPreferenceConfig.h"

#include "core/DbConnection.h"
#include "coregui/ScriptedDialogService.h"
#include "core/GlobalConfig.h"
#include "coregui/WindowRegistry.h"
#include "settings/AdminMenuNodes.h"
#include "settingspages/CorrectionPages.h"
#include "support/TestDb.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPointer>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Runs the GPS preference page against a test database and reads back the GpsPreference table and
// the shared configuration. The fixture puts known alarm values into TheConfig(), the page takes
// its boxes from there when it opens, and ClickOk() writes them to the table. Configuration,
// connection and window registry belong to the whole process, so TearDown() restores or clears
// them. Messages go to a scripted dialog service, where a silent refusal shows as an empty list.
class GpsPreferencePageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ZZ_REQUIRE_TEST_DB(db);
        saved = TheConfig().GpsLoggerConfig;
        ASSERT_TRUE(TheDb().open(db.connectionString(), DbEngine::PostgreSql));
        GpsLoggerConfig& g = TheConfig().GpsLoggerConfig;
        // Bits 0 to 5, 12, 17 and 18 are set here; 13 to 16 and 19 are clear, which the tests
        // below rely on when they tick one and compare the hexadecimal result.
        g.RegFormat = 0x6103F;
        g.OverSpeed = 100;
        g.OverTime = 1;
        g.IdlingSpeed = 3;
        g.IdlingTime = 300;
        g.AccSpeed = 20;
        g.AccTime = 2;
        g.DecSpeed = 20;
        g.DecTime = 2;
    }
    void TearDown() override
    {
        // page is a QPointer, so if the page is already gone this is a delete of null.
        delete page.data();
        TheDb().close();
        TheConfig().GpsLoggerConfig = saved;
        WindowRegistry::Reset();
    }
    FrmGpsPreferenceConfig* open()
    {
        page = new FrmGpsPreferenceConfig;
        page->show();
        page->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(page));
        return page;
    }
    // The table's rows as "RegFormat,OverSpeed,…,DecTime".
    static QStringList rows()
    {
        QStringList out;
        DbReader r = TheDb().query(QStringLiteral("SELECT RegFormat,OverSpeed,OverTime,IdlingSpeed,IdlingTime,AccSpeed,"
                                                  "AccTime,DecSpeed,DecTime FROM GpsPreference"));
        while (r.next()) {
            QStringList v;
            for (int i = 0; i < 9; ++i)
                v << r.value(i).toString().trimmed();
            out << v.join(u',');
        }
        return out;
    }
    // Focuses the box and tabs out of it so that its check runs as it would for a user; the event
    // loop turns after each step so that queued focus work is done before the caller reads the
    // text.
    static void leave(QLineEdit* b)
    {
        b->setFocus();
        QCoreApplication::processEvents();
        QTest::keyClick(b, Qt::Key_Tab);
        QCoreApplication::processEvents();
    }
    TestDb db;
    GpsLoggerConfig saved;
    ScopedDialogService dialogs;
    QPointer<FrmGpsPreferenceConfig> page;
};

} // namespace

TEST_F(GpsPreferencePageTest, TheDefaultsAreInsertedIntoAnEmptyTableAndUpdatedAfterwards)
{
    ResetSettingsPages();
    RegisterCorrectionPages();
    EXPECT_TRUE(HasSettingsPage(QStringLiteral("frmGpsPreferenceConfig")));
    ResetSettingsPages();

    // An empty table forces the first save to insert. The second save below must still leave one
    // row, which shows that it updated.
    ASSERT_TRUE(TheDb().execute(QStringLiteral("DELETE FROM GpsPreference")));
    open();
    EXPECT_TRUE(page->log(5)->isChecked());
    EXPECT_FALSE(page->log(5)->isEnabled());
    EXPECT_TRUE(page->log(6)->isEnabled());
    EXPECT_EQ(page->edit(3)->text(), "300");
    page->ClickOk();
    EXPECT_EQ(rows(), QStringList{"6103F,100,1,3,300,20,2,20,2"});
    EXPECT_TRUE(dialogs->messages().isEmpty());

    TheConfig().GpsLoggerConfig.OverSpeed = 80;
    delete page.data();
    open();
    // Ticking bit 19 adds 0x80000, so 0x6103F becomes 0xE103F.
    page->log(19)->click();
    page->ClickOk();
    EXPECT_EQ(rows(), QStringList{"E103F,80,1,3,300,20,2,20,2"});
    EXPECT_EQ(TheConfig().GpsLoggerConfig.RegFormat, 0xE103F);
}

TEST_F(GpsPreferencePageTest, LogBitsFollowSidAndBitEighteenIsAlwaysSet)
{
    struct Case {
        qint32 loaded;
        bool clickSid;
        const char* saved;
    };
    // In the second case 0x6103F | 0x3E000 is 0x7F03F; unticking box 13 takes out bits 13 to 16
    // (0x1E000) and leaves bit 17, giving 6103F. In the last, ticking it adds 0x2000 and nothing
    // else.
    const Case cases[] = {
        {0, false, "40000"},                       // nothing loaded: bit 18 alone
        {0x6103F | 0x3E000, true, "6103F"},        // unticking SID clears 14 to 16
        {0x6103F | 0x4000, false, "6503F"},        // bit 14 without SID stays, shown but locked
        {0x6103F, true, "6303F"},                   // ticking SID
    };
    for (const Case& c : cases) {
        TheConfig().GpsLoggerConfig.RegFormat = c.loaded;
        open();
        if (c.loaded & 0x4000 && !(c.loaded & 0x2000)) {
            EXPECT_TRUE(page->log(14)->isChecked());
            EXPECT_FALSE(page->log(14)->isEnabled());
        }
        if (c.clickSid)
            page->log(13)->click();
        for (int n : {14, 15, 16})
            EXPECT_EQ(page->log(n)->isEnabled(), page->log(13)->isChecked()) << c.saved;
        page->ClickOk();
        EXPECT_EQ(rows().value(0).section(u',', 0, 0), QString::fromLatin1(c.saved));
        delete page.data();
    }
}

TEST_F(GpsPreferencePageTest, AlarmBoxesSilentlyRefuseValuesOutOfRange)
{
    open();
    struct Case { int box; const char* typed; const char* shown; };
    const Case cases[] = {
        {0, "256", "100"}, {0, "255", "255"}, {1, "601", "1"}, {1, "600", "600"},
        {2, "", "3"}, {5, "2.5", "2.5"}, {4, "3.5", "3.5"}, {6, "...", "20"},
    };
    for (const Case& c : cases) {
        QLineEdit* b = page->edit(c.box);
        b->setFocus();
        b->selectAll();
        // Typing an empty string would send no keys and leave the selected text standing, so an
        // empty entry needs clear().
        if (*c.typed)
            QTest::keyClicks(b, QString::fromLatin1(c.typed));
        else
            b->clear();
        leave(b);
        EXPECT_EQ(b->text(), QString::fromLatin1(c.shown)) << c.box << " " << c.typed;
    }
    EXPECT_TRUE(dialogs->messages().isEmpty());
    // The box being left when OK is pressed is checked first.
    page->edit(7)->setFocus();
    page->edit(7)->selectAll();
    QTest::keyClicks(page->edit(7), QStringLiteral("700"));
    page->ClickOk();
    // Boxes 0 to 7 follow the columns after RegFormat. Box 4 holds 3.5 and is stored as 4, box 5
    // holds 2.5 and is stored as 2, so these halves go to the even number. The 700 in box 7 was
    // refused and its former 2 saved.
    EXPECT_EQ(rows(), QStringList{"6103F,255,600,3,300,4,2,20,2"});
}

TEST_F(GpsPreferencePageTest, AFailedSaveKeepsThePageOpenAndTheRecordUnchanged)
{
    ASSERT_TRUE(TheDb().execute(QStringLiteral("DROP TABLE GpsPreference")));
    open();
    page->log(19)->click();
    page->ClickOk();
    ASSERT_EQ(dialogs->messages().size(), 1);
    EXPECT_TRUE(dialogs->messages().first().startsWith(QStringLiteral("データ更新時にエラーが発生しました\n")));
    EXPECT_TRUE(page && page->isVisible());
    EXPECT_TRUE(page->log(19)->isChecked());
    EXPECT_EQ(TheConfig().GpsLoggerConfig.RegFormat, 0x6103F);
}
