// Every window with a date box takes a date typed over it: a click into the year, then the
// year typed, replaces the year; a click into the month, then two digits, replaces the month,
// the same in each window, whether the click lands at the start or in the middle of a section.
// A whole date typed over the whole box (Ctrl+A), then Tab, is taken year and all.
// The boxes a period option enables are typed into after a click on that option. The template
// history page alone has its dates picked from the calendar, never typed: its lists follow the
// calendar's closing, and a typed key is dropped there.
#include "real_windows_support.h"

#include "coregui/DateBox.h"
#include "settings/AdminMenuNodes.h"

#include <QAbstractButton>
#include <QRegularExpression>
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
        bool typed = true;   // false: the dates are picked only
        bool checkList = false;
    } windows[] = {
        {"DataOpen", false},
        {"frmDBMaintenance", false},
        {"frmSaveCriterionHistory", true, false},
        {"frmIOData", false},
        {"frmCSV", false},
        {"frmBatchPointRank", false},
        {"frmBatch", false},
        {"frmBatchQEZ", false},
        {"frmBatchTSRank", false},
        {"frmBatchNenpi", false},
        {"frmBatchIdling", false},
        {"frmBatchAcDeCelerationMap", false},
        {"frmSupportBatch", false, true, true},
        {"frmRptRealAndIdealSpeed", false, true, true},
    };
    for (const auto& w : windows) {
        SCOPED_TRACE(w.form);
        const QString form = QString::fromLatin1(w.form);
        std::unique_ptr<QWidget> window(w.settingsPage ? CreateSettingsPage(form, nullptr, 0) : WindowRegistry::Load(form));
        ASSERT_NE(window, nullptr);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        QList<QDateEdit*> typed;
        QList<QAbstractButton*> options{nullptr};   // as opened, then after each period option
        for (QAbstractButton* b : window->findChildren<QAbstractButton*>(QRegularExpression(QStringLiteral("^optDate_"))))
            options << b;
        for (QAbstractButton* option : options) {
        if (option && option->isVisible() && option->isEnabled())
            QTest::mouseClick(option, Qt::LeftButton);
        for (QDateEdit* box : window->findChildren<QDateEdit*>()) {
            if (!box->isVisible() || !box->isEnabled() || typed.contains(box))
                continue;
            SCOPED_TRACE(box->objectName().toStdString());
            typed << box;
            // The year, clicked in its middle: the year before (or after, at the lower limit).
            const QDate start = box->date();
            QDate want = start.addYears(-1);
            if (want < box->minimumDate())
                want = start.addYears(1);
            TypeIntoDateBox(box, 2, QString::number(want.year()));
            EXPECT_EQ(box->date().year(), w.typed ? want.year() : start.year()) << box->text().toStdString();
            // The month, clicked at its start ("yyyy/" before it).
            const int month = box->date().month() == 3 ? 4 : 3;
            TypeIntoDateBox(box, 5, QStringLiteral("%1").arg(month, 2, 10, QLatin1Char('0')));
            EXPECT_EQ(box->date().month(), w.typed ? month : start.month()) << box->text().toStdString();
            // A whole date typed over the whole box (Ctrl+A), then Tab: its year is taken too
            // (a plain date box kept its own year and took only the month).
            for (int years : {-2, 1}) {
                const QDate before = box->date();
                QDate whole = before.addYears(years).addMonths(1);
                if (whole < box->minimumDate() || whole > box->maximumDate())
                    continue;
                box->setFocus();
                QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
                QTest::keyClicks(box, whole.toString(box->displayFormat()));
                QTest::keyClick(box, Qt::Key_Tab);
                const QDate got = box->date();
                EXPECT_EQ(got.year(), w.typed ? whole.year() : before.year()) << box->text().toStdString();
                EXPECT_EQ(got.month(), w.typed ? whole.month() : before.month()) << box->text().toStdString();
                // A box whose dates are picked, not typed, keeps Tab for moving between its parts.
                if (w.typed) {
                    EXPECT_FALSE(box->hasFocus()) << "Tab leaves the box";
                }
            }
        }
        }
        // The check-list dialogs keep their period disabled here, their list having nothing to
        // read: their boxes are the same widget as everywhere else.
        if (!w.checkList) {
            EXPECT_FALSE(typed.isEmpty()) << "no date box to type into";
        }
        for (QDateEdit* box : window->findChildren<QDateEdit*>())
            EXPECT_NE(qobject_cast<DateBox*>(box), nullptr) << box->objectName().toStdString() << " is a plain date box";
        window->close();
    }
}
