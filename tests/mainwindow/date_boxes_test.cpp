// Every window with a date box takes a date typed over it: a click into the year, then the
// year typed, replaces the year; a click into the month, then two digits, replaces the month,
// the same in each window, whether the click lands at the start or in the middle of a section.
#include "real_windows_support.h"

#include "settings/AdminMenuNodes.h"

#include <memory>

namespace {

class DateBoxesTest : public RealWindowsTest {};

} // namespace

TEST_F(DateBoxesTest, EveryWindowTakesATypedYearAndMonth)
{
    TestDb db;
    ZZ_REQUIRE_TEST_DB(db);
    ASSERT_TRUE(TheDb().open(db.connectionString(), DbEngine::PostgreSql)) << TheDb().lastError().toStdString();
    TheConfig().LoginInfo.DBEngine = 1;
    const struct {
        const char* form;
        bool settingsPage;   // a page of the settings window rather than a window of its own
    } windows[] = {
        {"DataOpen", false},
        {"frmDBMaintenance", false},
        {"frmSaveCriterionHistory", true},
        {"frmIOData", false},
        {"frmCSV", false},
        {"frmBatchPointRank", false},
        {"frmBatch", false},
        {"frmBatchQEZ", false},
        {"frmBatchTSRank", false},
        {"frmBatchNenpi", false},
        {"frmBatchIdling", false},
        {"frmBatchAcDeCelerationMap", false},
        {"frmSupportBatch", false},
        {"frmRptRealAndIdealSpeed", false},
    };
    for (const auto& w : windows) {
        SCOPED_TRACE(w.form);
        const QString form = QString::fromLatin1(w.form);
        std::unique_ptr<QWidget> window(w.settingsPage ? CreateSettingsPage(form, nullptr, 0) : WindowRegistry::Load(form));
        ASSERT_NE(window, nullptr);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        int typed = 0;
        for (QDateEdit* box : window->findChildren<QDateEdit*>()) {
            if (!box->isVisible() || !box->isEnabled())
                continue;
            SCOPED_TRACE(box->objectName().toStdString());
            ++typed;
            // The year, clicked in its middle: the year before (or after, at the lower limit).
            const QDate start = box->date();
            QDate want = start.addYears(-1);
            if (want < box->minimumDate())
                want = start.addYears(1);
            TypeIntoDateBox(box, 2, QString::number(want.year()));
            EXPECT_EQ(box->date().year(), want.year()) << box->text().toStdString();
            // The month, clicked at its start ("yyyy/" before it).
            const int month = box->date().month() == 3 ? 4 : 3;
            TypeIntoDateBox(box, 5, QStringLiteral("%1").arg(month, 2, 10, QLatin1Char('0')));
            EXPECT_EQ(box->date().month(), month) << box->text().toStdString();
        }
        EXPECT_GT(typed, 0) << "no date box to type into";
        window->close();
    }
}
