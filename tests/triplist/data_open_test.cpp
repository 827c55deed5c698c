// The trip list dialog offscreen on a real database: paging by wheel and keys, selection by
// clicks with modifiers, the buttons it enables, the comparison record, the chosen trip handed
// back, hiding and showing again, the range check, the vehicle boxes, the picker and the export.
#include "TripListTestDb.h"

#include "coregui/ScriptedDialogService.h"
#include "core/GlobalConfig.h"
#include "coregui/WindowRegistry.h"
#include "masters/FrmSelectMaster.h"
#include "platform/Cp932.h"
#include "triplist/DataOpen.h"

#include <QApplication>
#include <QCheckBox>
#include <QDateEdit>
#include <QFile>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QStatusBar>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <QWheelEvent>

namespace {

class DataOpenTest : public TripListDbTest {
protected:
    ScopedDialogService dialogs;
    std::vector<qint32> ids;   // in the order written; the list shows the last first

    void SetUp() override
    {
        TripListDbTest::SetUp();
        if (HasFatalFailure())
            return;
        TheConfig().MultiTripSelection = {};
        for (int i = 0; i < 30; ++i)
            ids.push_back(Trip(1 + i % 2, At(2024, 4, 30, 0).addSecs(i * 5 * 3600), 100 + i, {11 + i % 3}, {}, 100));
    }
    void TearDown() override { WindowRegistry::Reset(); }

    std::unique_ptr<DataOpen> Open(bool dbRead = true, int systemModel = 1)
    {
        DataOpenSetup s;
        s.Options = ModelOptions(systemModel);
        s.Db = &db;
        s.DbRead = dbRead;
        s.Today = QDate(2024, 5, 7);
        auto d = std::make_unique<DataOpen>(s);
        d->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(d.get()));
        return d;
    }

    template <class T>
    static T* Get(QWidget& d, const char* name)
    {
        T* w = d.findChild<T*>(QLatin1String(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    static QTreeWidget* List(QWidget& d) { return Get<QTreeWidget>(d, "ListView"); }
    static QScrollBar* Bar(QWidget& d) { return Get<QScrollBar>(d, "vScroll"); }
    static QString Status(QWidget& d) { return Get<QStatusBar>(d, "stBar")->currentMessage(); }

    // Clicks the heading of the column at that position on the header, as the operator does.
    static void ClickHeading(DataOpen& d, int section)
    {
        QHeaderView* header = List(d)->header();
        const QPoint at(header->sectionViewportPosition(section) + header->sectionSize(section) / 2, header->height() / 2);
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, at);
        QCoreApplication::processEvents();
    }

    // Clicks the visible item j (0-based) with the modifiers, as the operator does.
    static void Click(DataOpen& d, int j, Qt::KeyboardModifiers m = {})
    {
        QTreeWidget* list = List(d);
        const QRect r = list->visualItemRect(list->topLevelItem(j));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, m, r.center());
        QCoreApplication::processEvents();
    }
    // Row indices (into the rows) of the visible items.
    static QList<int> Visible(DataOpen& d)
    {
        QList<int> out;
        QTreeWidget* list = List(d);
        for (int i = 0; i < list->topLevelItemCount(); ++i)
            out << list->topLevelItem(i)->text(list->columnCount() - 1).toInt();
        return out;
    }
    static QList<qint32> SelectedIds(const DataOpen& d)
    {
        QList<qint32> out;
        for (size_t i = 1; i < d.Rows().size(); ++i)
            if (d.Rows()[i].Selected)
                out << d.Rows()[i].ID;
        return out;
    }
};

TEST_F(DataOpenTest, PagesByWheelAndEdgeKeys)
{
    auto d = Open();
    EXPECT_EQ(d->windowTitle(), QStringLiteral("データオープン"));
    QScrollBar* bar = Bar(*d);
    EXPECT_TRUE(bar->isEnabled());
    EXPECT_EQ(bar->maximum(), 7);
    EXPECT_EQ(bar->pageStep(), 23);
    EXPECT_EQ(List(*d)->topLevelItemCount(), 23);
    EXPECT_EQ(Status(*d), QStringLiteral("全30件"));
    EXPECT_EQ(List(*d)->topLevelItem(0)->text(3), QString::number(ids.back())) << "newest trip first";

    d->ListScroll(-1);
    EXPECT_EQ(bar->value(), 3);
    d->ListScroll(-2);
    EXPECT_EQ(bar->value(), 7);
    EXPECT_EQ(Visible(*d).front(), 8);
    EXPECT_EQ(Visible(*d).back(), 30);
    // A wheel notch away from the operator over the list scrolls up three rows.
    QWheelEvent up(QPointF(10, 10), List(*d)->viewport()->mapToGlobal(QPointF(10, 10)), QPoint(), QPoint(0, 120),
                   Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(List(*d)->viewport(), &up);
    EXPECT_EQ(bar->value(), 4);

    // Down on the last visible item moves the rows under the focus; at the maximum nothing.
    QTreeWidget* list = List(*d);
    list->setFocus();
    list->setCurrentItem(list->topLevelItem(22));
    QTest::keyClick(list, Qt::Key_Down);
    EXPECT_EQ(bar->value(), 5);
    bar->setValue(7);
    QTest::keyClick(list, Qt::Key_Down);
    EXPECT_EQ(bar->value(), 7);
    list->setCurrentItem(list->topLevelItem(0));
    QTest::keyClick(list, Qt::Key_Up);
    EXPECT_EQ(bar->value(), 6);
    bar->setValue(0);
    list->setCurrentItem(list->topLevelItem(0));
    QTest::keyClick(list, Qt::Key_Up);
    EXPECT_EQ(bar->value(), 0);
}

TEST_F(DataOpenTest, SelectionByClicksSurvivesPagingAndSorting)
{
    auto d = Open();
    auto* exec = Get<QPushButton>(*d, "cmdExec_0");
    auto* multi = Get<QPushButton>(*d, "cmdMultiRead");
    auto* del = Get<QPushButton>(*d, "cmdDelete");
    EXPECT_FALSE(exec->isEnabled());
    EXPECT_FALSE(del->isEnabled());

    // The first Shift click after a rebuild selects from row 1.
    Click(*d, 4, Qt::ShiftModifier);
    EXPECT_EQ(d->Rows()[1].Selected, true);
    EXPECT_EQ(SelectedIds(*d).size(), 5);
    EXPECT_EQ(Status(*d), QStringLiteral("全30件 ／ 選択5件"));
    EXPECT_TRUE(multi->isVisibleTo(d.get()));
    EXPECT_FALSE(exec->isEnabled());
    EXPECT_TRUE(del->isEnabled());

    // Plain click: that row alone; the anchor moves there. Shift upward: anchor to the row.
    Click(*d, 6);
    EXPECT_EQ(SelectedIds(*d), QList<qint32>{d->Rows()[7].ID});
    EXPECT_TRUE(exec->isEnabled());
    EXPECT_FALSE(multi->isVisibleTo(d.get()));
    Click(*d, 2, Qt::ShiftModifier);
    EXPECT_EQ(SelectedIds(*d).size(), 5);
    EXPECT_TRUE(d->Rows()[3].Selected && d->Rows()[7].Selected && !d->Rows()[8].Selected);
    Click(*d, 6, Qt::ShiftModifier);
    EXPECT_EQ(SelectedIds(*d), QList<qint32>{d->Rows()[7].ID}) << "Shift on the anchor itself";

    // 15 and 16 rows: the comparison button shows for 2..15 only.
    Click(*d, 0);
    Click(*d, 14, Qt::ShiftModifier);
    EXPECT_TRUE(multi->isVisibleTo(d.get()));
    Click(*d, 15, Qt::ShiftModifier);
    EXPECT_EQ(SelectedIds(*d).size(), 16);
    EXPECT_FALSE(multi->isVisibleTo(d.get()));
    EXPECT_FALSE(exec->isEnabled());
    EXPECT_TRUE(del->isEnabled());

    // Ctrl changes the visible page only: rows 1..16 stay, row 30 joins at the last page.
    Bar(*d)->setValue(7);
    Click(*d, 22, Qt::ControlModifier);
    EXPECT_EQ(SelectedIds(*d).size(), 17);
    EXPECT_TRUE(d->Rows()[30].Selected);
    Click(*d, 0, Qt::ControlModifier);   // row 8 was selected: Ctrl takes it away
    EXPECT_EQ(SelectedIds(*d).size(), 16);
    EXPECT_EQ(Status(*d), QStringLiteral("全30件 ／ 選択16件"));

    // Back on the first page the marks show; sorting by a column keeps them with their trips.
    Bar(*d)->setValue(0);
    EXPECT_TRUE(List(*d)->topLevelItem(0)->isSelected());
    EXPECT_FALSE(List(*d)->topLevelItem(7)->isSelected());
    QList<qint32> before = SelectedIds(*d);
    std::sort(before.begin(), before.end());
    ClickHeading(*d, 2);   // 乗務員
    QList<qint32> after = SelectedIds(*d);
    std::sort(after.begin(), after.end());
    EXPECT_EQ(after, before);
    EXPECT_EQ(d->Rows()[1].Name, QStringLiteral("佐藤 三郎")) << "ascending names by code unit";
    for (int i = 0; i < List(*d)->topLevelItemCount(); ++i)
        EXPECT_EQ(List(*d)->topLevelItem(i)->isSelected(), d->Rows()[size_t(i + 1)].Selected) << i;

    // A rebuild clears every mark and the buttons.
    d->cmdRenew_Click();
    EXPECT_TRUE(SelectedIds(*d).isEmpty());
    EXPECT_EQ(d->SelectAnchor(), 0);
    EXPECT_FALSE(exec->isEnabled());
    EXPECT_FALSE(del->isEnabled());
    EXPECT_EQ(Status(*d), QStringLiteral("全30件"));
}

TEST_F(DataOpenTest, MultiReadFillsTheComparisonAndHides)
{
    auto d = Open();
    Click(*d, 0);
    Click(*d, 14, Qt::ShiftModifier);
    ASSERT_TRUE(d->MultiReadReady());
    QTest::mouseClick(Get<QPushButton>(*d, "cmdMultiRead"), Qt::LeftButton);
    EXPECT_FALSE(d->isVisible());
    const MultiTripSelection& s = TheConfig().MultiTripSelection;
    EXPECT_EQ(s.Count, 15);
    EXPECT_EQ(s.CountCopy, 15);
    for (int k = 1; k <= 15; ++k) {
        EXPECT_EQ(s.IDs[size_t(k)], d->Rows()[size_t(k)].ID) << k;
        EXPECT_EQ(s.IdTexts[size_t(k)], QString::number(d->Rows()[size_t(k)].ID));
    }
    EXPECT_EQ(s.Colors[1], 0x0000FF);
    EXPECT_EQ(s.Colors[3], s.Colors[10]);
    const TripListRow& first = d->Rows()[1];
    EXPECT_EQ(s.Labels[1], first.StartTime.toString(QStringLiteral("yyyy/MM/dd")) + QStringLiteral("～")
                               + first.EndTime.toString(QStringLiteral("yyyy/MM/dd")) + QStringLiteral("／") + first.Name);
    EXPECT_EQ(d->GetGeneralID(), d->Rows()[15].ID) << "the focused row's trip";

    // 閉じる later leaves the comparison on display and clears only Count.
    d->show();
    d->cmdExit_Click();
    EXPECT_EQ(s.Count, 0);
    EXPECT_EQ(s.CountCopy, 15);
    EXPECT_EQ(d->GetGeneralID(), 0);
}

TEST_F(DataOpenTest, ChosenTripHandedBackOnceAndStateKeptWhileHidden)
{
    auto d = Open();
    Click(*d, 2);
    QTest::mouseClick(Get<QPushButton>(*d, "cmdExec_0"), Qt::LeftButton);
    EXPECT_FALSE(d->isVisible());
    EXPECT_EQ(d->GetGeneralID(), d->Rows()[3].ID);
    EXPECT_EQ(d->GetGeneralID(), 0);
    EXPECT_FALSE(d->GetRunRept());

    d->show();
    Get<QCheckBox>(*d, "chkReAnalize")->setChecked(true);
    Click(*d, 1);
    QTest::mouseClick(Get<QPushButton>(*d, "cmdExec_1"), Qt::LeftButton);
    EXPECT_EQ(d->GetGeneralID(), d->Rows()[2].ID);
    EXPECT_TRUE(d->GetReCalcFlg());
    EXPECT_TRUE(d->GetRunRept());
    EXPECT_FALSE(d->GetRunRept());

    // Sort, scroll, close: the next showing has the same rows, order and position.
    d->show();
    ClickHeading(*d, 5);   // distance, ascending
    Bar(*d)->setValue(5);
    const QList<int> visible = Visible(*d);
    const QString firstText = List(*d)->topLevelItem(0)->text(5);
    QTest::keyClick(d.get(), Qt::Key_Escape);
    EXPECT_FALSE(d->isVisible());
    EXPECT_EQ(d->GetGeneralID(), 0);
    d->show();
    EXPECT_EQ(Bar(*d)->value(), 5);
    EXPECT_EQ(Visible(*d), visible);
    EXPECT_EQ(List(*d)->topLevelItem(0)->text(5), firstText);
    EXPECT_EQ(firstText, QStringLiteral("105.0"));
    d->close();   // the close box hides as 閉じる does
    EXPECT_FALSE(d->isVisible());
    EXPECT_EQ(WindowRegistry::Find(QStringLiteral("DataOpen")), d.get());

    // Enter in the list opens the focused trip; the main window hands trips back one by one.
    d->show();
    Click(*d, 4);
    QTest::keyClick(List(*d), Qt::Key_Return);
    EXPECT_FALSE(d->isVisible());
    EXPECT_EQ(d->GetGeneralID(), d->Rows()[10].ID);
    d->GeneralID(ids.front());
    EXPECT_EQ(d->GetGeneralID(), ids.front());
}

TEST_F(DataOpenTest, TimeOutOfTheListIsReported)
{
    auto d = Open();
    DbConnection locker;
    ASSERT_TRUE(locker.open(tdb.connectionString(), DbEngine::PostgreSql));
    ASSERT_TRUE(locker.beginTransaction());
    ASSERT_TRUE(locker.execute(QStringLiteral("LOCK TABLE General IN ACCESS EXCLUSIVE MODE")));
    db.setCommandTimeout(1);
    // The lock stands in for a statement that runs past the command time-out: waited for
    // without the connection's own shorter lock wait.
    ASSERT_TRUE(db.execute(QStringLiteral("SET lock_timeout = 0")));
    d->cmdRenew_Click();
    locker.rollback();
    ASSERT_EQ(dialogs->entries.size(), 1);
    EXPECT_EQ(dialogs->entries[0].title, QStringLiteral("ロダミナ"));
    EXPECT_EQ(dialogs->entries[0].text, QStringLiteral("時間切れになりました\n少し時間をおいてからもう一度試してください"));
    EXPECT_EQ(List(*d)->topLevelItemCount(), 0);
    EXPECT_EQ(Status(*d), QString()) << "a failed read is no empty list";
    EXPECT_FALSE(Bar(*d)->isEnabled());
    EXPECT_TRUE(d->isEnabled());
    EXPECT_TRUE(List(*d)->isVisible());
}

TEST_F(DataOpenTest, EmptyListWithoutReadingAtLoad)
{
    auto d = Open(false);
    EXPECT_EQ(List(*d)->topLevelItemCount(), 0);
    EXPECT_FALSE(Bar(*d)->isEnabled());
    EXPECT_EQ(Status(*d), QString());
    d->cmdExec_Click(0);
    EXPECT_TRUE(d->isVisible()) << "実行 on an empty list stays open";
    d->cmdCSVOut_Click();
    EXPECT_TRUE(dialogs->entries.isEmpty()) << "no file dialog for an empty list";
    QTest::mouseClick(Get<QPushButton>(*d, "cmdRenew"), Qt::LeftButton);
    EXPECT_EQ(TripRowCount(d->Rows()), 30);
    EXPECT_TRUE(Bar(*d)->isEnabled());
    EXPECT_EQ(Get<QProgressBar>(*d, "pbBar")->maximum(), 30);
    EXPECT_EQ(Get<QProgressBar>(*d, "pbBar")->value(), 30);
}

// A read that finds no trip says so, 全0件, as a full one gives its count; sorting the empty list
// keeps it. A list not read, or whose read failed, claims no count.
TEST_F(DataOpenTest, EmptyReadShowsItsCountOfNone)
{
    auto d = Open();
    ASSERT_EQ(Status(*d), QStringLiteral("全30件"));
    QTest::keyClicks(Get<QLineEdit>(*d, "txtTruck_0"), QStringLiteral("999"));
    QTest::mouseClick(Get<QPushButton>(*d, "cmdRenew"), Qt::LeftButton);
    ASSERT_EQ(TripRowCount(d->Rows()), 0);
    EXPECT_EQ(Status(*d), QStringLiteral("全0件"));
    ClickHeading(*d, 2);
    EXPECT_EQ(Status(*d), QStringLiteral("全0件"));
    Get<QLineEdit>(*d, "txtTruck_0")->clear();
    QTest::mouseClick(Get<QPushButton>(*d, "cmdRenew"), Qt::LeftButton);
    EXPECT_EQ(Status(*d), QStringLiteral("全30件"));
}

TEST_F(DataOpenTest, VehicleBoxesAndRangeCheck)
{
    auto d = Open();
    auto* from = Get<QLineEdit>(*d, "txtTruck_0");
    auto* to = Get<QLineEdit>(*d, "txtTruck_1");
    QTest::keyClicks(from, QStringLiteral("a1 b2-"));
    EXPECT_EQ(from->text(), QStringLiteral("12"));
    from->clear();
    QTest::keyClicks(from, QStringLiteral("1234567"));
    EXPECT_EQ(from->text(), QStringLiteral("123456"));
    from->setFocus();
    EXPECT_EQ(from->palette().color(QPalette::Base), QColor(255, 255, 128));
    QTest::keyClick(from, Qt::Key_Return);
    EXPECT_TRUE(to->hasFocus()) << "Enter moves on";
    EXPECT_NE(from->palette().color(QPalette::Base), QColor(255, 255, 128));

    from->setText(QStringLiteral("200"));
    to->setText(QStringLiteral("100"));
    QTest::mouseClick(Get<QPushButton>(*d, "cmdRenew"), Qt::LeftButton);
    ASSERT_EQ(dialogs->entries.size(), 1);
    EXPECT_EQ(dialogs->entries[0].title, QStringLiteral("車両番号入力エラー"));
    EXPECT_EQ(dialogs->entries[0].text, QStringLiteral("車両番号のFromがToより大きくなっています。"));
    EXPECT_TRUE(from->hasFocus());
    EXPECT_EQ(TripRowCount(d->Rows()), 30) << "the list stays as it was";

    // From alone lists that vehicle only; a month choice reads the month.
    to->clear();
    from->setText(QStringLiteral("101"));
    d->cmdRenew_Click();
    EXPECT_EQ(TripRowCount(d->Rows()), 15);
    from->clear();
    QTest::mouseClick(Get<QPushButton>(*d, "optDate_1"), Qt::LeftButton);
    EXPECT_FALSE(Get<QDateEdit>(*d, "dtpDate_0")->isEnabled());
    Get<QDateEdit>(*d, "dtpDate_1")->setDate(QDate(2024, 4, 15));
    d->cmdRenew_Click();
    EXPECT_EQ(TripRowCount(d->Rows()), 5) << "the trips starting on 30 April";
}

// Digits typed after a click into a section of the week's date box replace that section (year,
// month or day), as in the date picker the offices know; a click on 週単位 then lists the week
// of the new date, as 最新データ does.
TEST_F(DataOpenTest, TypingIntoEachSectionOfTheDateBoxAndTheWeekFollows)
{
    auto d = Open();
    ASSERT_EQ(TripRowCount(d->Rows()), 30);
    auto* box = Get<QDateEdit>(*d, "dtpDate_0");
    auto* edit = box->findChild<QLineEdit*>();
    ASSERT_NE(edit, nullptr);
    auto* week = Get<QPushButton>(*d, "optDate_0");
    // Clicks just after `before` (inside the section that follows it) and types.
    const auto typeInto = [&](const QString& before, const char* digits) {
        QTest::mouseClick(edit, Qt::LeftButton, {}, QPoint(edit->fontMetrics().horizontalAdvance(before) + 3, edit->height() / 2));
        QTest::keyClicks(box, QString::fromLatin1(digits));
    };
    const struct {
        const char* before;
        const char* digits;
        QDate date;
        int rows;   // the trips of the week ending that day
    } steps[] = {
        {"20", "2023", QDate(2023, 5, 7), 0},
        {"20", "2024", QDate(2024, 5, 7), 30},
        {"2024/0", "04", QDate(2024, 4, 7), 0},
        {"2024/04/", "30", QDate(2024, 4, 30), 5},
    };
    for (const auto& step : steps) {
        typeInto(QString::fromLatin1(step.before), step.digits);
        EXPECT_EQ(box->date(), step.date) << step.digits;
        QTest::mouseClick(week, Qt::LeftButton);
        EXPECT_EQ(TripRowCount(d->Rows()), step.rows) << step.digits;
    }
    QTest::mouseClick(Get<QPushButton>(*d, "cmdRenew"), Qt::LeftButton);
    EXPECT_EQ(TripRowCount(d->Rows()), 5);
}

TEST_F(DataOpenTest, DoubleClickOpensTheVehiclePickerBelowTheBox)
{
    auto d = Open();
    auto* to = Get<QLineEdit>(*d, "txtTruck_1");
    QPoint pickerAt;
    QStringList listed;
    QTimer::singleShot(0, [&] {
        auto* picker = qobject_cast<FrmSelectMaster*>(QApplication::activeModalWidget());
        if (!picker)
            return;
        pickerAt = picker->pos();
        auto* grid = picker->findChild<QTableWidget*>(QStringLiteral("flxMaster"));
        for (int r = 0; r < grid->rowCount(); ++r)
            listed << grid->item(r, 0)->text() + QLatin1Char(' ') + grid->item(r, 1)->text();
        grid->setCurrentCell(1, 0);
        QTest::keyClick(grid, Qt::Key_Return);
    });
    QTest::mouseDClick(to, Qt::LeftButton);
    EXPECT_EQ(listed, (QStringList{QStringLiteral("101 品川100あ1001"), QStringLiteral("102 品川100あ1002")}));
    EXPECT_EQ(to->text(), QStringLiteral("102"));
    EXPECT_EQ(pickerAt, to->mapToGlobal(QPoint(0, to->height())));
    EXPECT_TRUE(to->property("tag").toString().isEmpty());
}

TEST_F(DataOpenTest, ExportFollowsTheListOrder)
{
    auto d = Open();
    ClickHeading(*d, 2);   // by driver
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("一覧.csv"));
    d->cmdCSVOut_Click();   // cancelled: nothing written, nothing said
    EXPECT_FALSE(QFile::exists(path));
    ASSERT_EQ(dialogs->entries.size(), 1);
    EXPECT_EQ(dialogs->entries[0].kind, QStringLiteral("save"));
    EXPECT_EQ(dialogs->entries[0].title, QStringLiteral("一覧出力ファイル名設定"));
    dialogs->pathAnswers << path;
    d->cmdCSVOut_Click();
    EXPECT_EQ(dialogs->messages(), QStringList{QStringLiteral("一覧出力終了しました。")});
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QStringList lines = FromCp932(f.readAll()).split(QStringLiteral("\r\n"));
    ASSERT_EQ(lines.size(), 32);   // header, 30 rows, the empty text after the last line end
    for (int k = 1; k <= 30; ++k)
        EXPECT_EQ(lines[k].section(QLatin1Char(','), 3, 3), QLatin1Char(' ') + QString::number(d->Rows()[size_t(k)].ID)
                                                                  + QLatin1Char(' '));
    EXPECT_TRUE(lines[1].contains(QStringLiteral("佐藤 三郎")));

    dialogs->pathAnswers << dir.filePath(QStringLiteral("no/such/folder.csv"));
    d->cmdCSVOut_Click();
    EXPECT_EQ(dialogs->messages().last(), QStringLiteral("出力エラーが発生しました。"));
}

TEST_F(DataOpenTest, ModelButtonsAndTheDeleteGesture)
{
    auto classic = Open(false, 0);
    auto gps = Open(false, 1);
    EXPECT_TRUE(Get<QGroupBox>(*classic, "frEdit")->isHidden());
    EXPECT_FALSE(Get<QGroupBox>(*gps, "frEdit")->isHidden());
    EXPECT_LT(classic->height(), gps->height());
    EXPECT_TRUE(Get<QPushButton>(*gps, "cmdDeliveryResults")->isHidden());
    EXPECT_TRUE(Get<QPushButton>(*gps, "cmdMultiRead")->isHidden());

    auto* del = Get<QPushButton>(*gps, "cmdDelete");
    auto* label = Get<QLabel>(*gps, "lblSelect");
    EXPECT_TRUE(del->isHidden());
    QTest::mouseClick(label, Qt::RightButton, Qt::ShiftModifier | Qt::ControlModifier);
    EXPECT_TRUE(del->isHidden()) << "all three keys are needed";
    QTest::mouseClick(label, Qt::LeftButton, Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    EXPECT_TRUE(del->isHidden());
    QTest::mouseClick(label, Qt::RightButton, Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    EXPECT_FALSE(del->isHidden());
    gps->cmdExit_Click();
    EXPECT_TRUE(del->isHidden());

    DataOpenSetup supply;
    supply.Options = ModelOptions(1);
    supply.Options.HasSupplyFuel = true;
    supply.Db = &db;
    supply.DbRead = false;
    DataOpen withSupply(supply);
    EXPECT_FALSE(Get<QPushButton>(withSupply, "cmdConsumpFuel")->isHidden());
    EXPECT_EQ(Get<QPushButton>(withSupply, "cmdConsumpFuel")->text(), QStringLiteral("燃料等入力"));
}

} // namespace
