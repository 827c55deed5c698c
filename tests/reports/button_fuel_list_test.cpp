// The event-button list against a real database: one line per undeleted press in driver, trip
// and press order, the press time and place columns (registered place, nearest place, no fix,
// no time), the period taken from the trip's start, the driver filter, the end mark, the
// printed sheet and no rows. The fuel list: sums per vehicle, the rate, both headings, the
// end-time option, the office filter, vehicles without a regular driver or an office row. The saved workbook is read back with openpyxl.
#include "reports/lists/ButtonList.h"
#include "reports/lists/FuelList.h"

#include "core/DbConnection.h"
#include "coregui/ScriptedDialogService.h"
#include "core/GlobalConfig.h"
#include "coregui/ReportTemplates.h"
#include "core/SettingsStore.h"
#include "coregui/WorkbookPresenter.h"
#include "core/clsAlarmLong.h"
#include "fixtures/ResavedWorkbook.h"
#include "support/PrintedPage.h"
#include "support/TestDb.h"

#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <array>
#include <functional>
#include <gtest/gtest.h>

namespace {

// Text without a zone is read as local time, so dates in the data, in the conditions and in the
// expected cells all go through the same clock.
QDateTime At(const char* text)
{
    return QDateTime::fromString(QString::fromLatin1(text), Qt::ISODate);
}

// Rows first..last of a sheet as openpyxl reads them: "A|B|…|F", numbers to four places, a
// carriage return (which openpyxl leaves escaped) as <CR>.
QStringList OpenpyxlRows(const QString& path, const QString& sheet, int first, int last)
{
    // The first element returned is the comma-joined list of sheet names, so row r of the sheet
    // stands at index r - first + 1. Read from row 1, index and row number agree; read from row
    // 11, index 1 is row 11. Empty cells at the end of a row are stripped with their bars, and a
    // blank row comes back as an empty string.
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"),
            {QStringLiteral("-c"),
             QStringLiteral("import sys,openpyxl\n"
                            "wb=openpyxl.load_workbook(sys.argv[1])\n"
                            "print(','.join(wb.sheetnames))\n"
                            "ws=wb[sys.argv[2]]\n"
                            "def f(v):\n"
                            "  if v is None: return ''\n"
                            "  if isinstance(v,(int,float)): return '%g' % round(v,4)\n"
                            "  return str(v).replace('_x000D_','<CR>').replace('\\r','<CR>').replace('\\n','<LF>')\n"
                            "for r in range(int(sys.argv[3]),int(sys.argv[4])+1):\n"
                            "  print('|'.join(f(ws.cell(r,c).value) for c in range(1,7)).rstrip('|'))\n"),
             path, sheet, QString::number(first), QString::number(last)});
    p.waitForFinished(60000);
    const QString out = QString::fromUtf8(p.readAllStandardOutput());
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    // Python ends its last line with a newline, so the split leaves one empty piece too many. Just
    // that one is removed: blank rows at the end of the range stay, and rows 11 to 17 give eight
    // elements.
    QStringList lines = out.split(u'\n');
    if (!lines.isEmpty() && lines.back().isEmpty())
        lines.removeLast();
    return lines;
}

qint32 MilliMinutes(const char* text)
{
    // Places holds positions as text and EventLog as integers. Converting the same text here lets
    // a press lie exactly on a registered place. Text that cannot be converted fails the test and
    // gives 0.
    int32_t v = 0;
    EXPECT_TRUE(PlacePositionToMilliMinutes(QString::fromLatin1(text), &v));
    return v;
}

// Common ground of both lists: a test database, a program folder holding freshly built templates,
// an output folder for the workbooks, and recorders for dialogs and progress. A derived fixture
// adds its rows and its period in SetUp, after calling this one; a test then prints and reads the
// saved workbook back.
class ListTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ZZ_REQUIRE_TEST_DB(testDb_);
        ASSERT_TRUE(TheDb().open(testDb_.connectionString(), DbEngine::PostgreSql)) << TheDb().lastError().toStdString();
        SetProgramFolder(program_.path());
        RegisterButtonListTemplates();
        RegisterFuelListTemplates();
        QString error;
        // The templates are built by the program's own code and saved into the temporary program
        // folder, so each test starts from untouched ones, even after a test that overwrites its
        // template.
        for (const char* file : {"乗務員別ボタン一覧表.xlsx", "燃料集計表.xlsx"}) {
            const QString name = QString::fromUtf8(file);
            const std::unique_ptr<Workbook> book = BuildReportTemplate(name);
            ASSERT_TRUE(book);
            ASSERT_TRUE(book->save(program_.filePath(name), &error)) << error.toStdString();
        }
        // The presenter is owned by whoever holds the unique_ptr; files_ is a borrowed pointer for
        // looking at the saved workbooks. A test that installs another presenter must read from
        // that one instead.
        files_ = new FilePresenter(out_.path());
        SetWorkbookPresenter(std::unique_ptr<WorkbookPresenter>(files_));
        // The two signals are recorded differently: maximum_ keeps the last value sent, steps_
        // adds up all of them. At the end of a list that reports its progress fully the two are
        // equal.
        QObject::connect(&max_, &clsAlarmLong::InputValue, [this](qint32 v) { maximum_ = v; });
        QObject::connect(&step_, &clsAlarmLong::InputValue, [this](qint32 v) { steps_ += v; });
        // The configuration is global, so the radius found here is kept for TearDown to put back.
        // The fixed value makes the nearest-place results independent of the configured one.
        radius_ = TheConfig().MapConfig.Radius;
        TheConfig().MapConfig.Radius = 300;
    }
    void TearDown() override
    {
        TheConfig().MapConfig.Radius = radius_;
        // The presenter and the program folder are global too and refer to this fixture's
        // temporary folders, which are deleted with it. They are reset before that happens.
        SetWorkbookPresenter(nullptr);
        SetProgramFolder(QString());
        TheDb().close();
    }
    void exec(const QString& sql, const QVariantList& params = {})
    {
        // A failed ASSERT leaves exec alone, not its caller. When it happens in SetUp, gtest still
        // skips the test body, since the failure is fatal.
        ASSERT_TRUE(TheDb().execute(sql, params)) << TheDb().lastError().toStdString() << "\n" << sql.toStdString();
    }
    QString lastWorkbook() const { return files_->Workbooks.isEmpty() ? QString() : files_->Workbooks.back(); }
    // The list printed from the program's template and again from the same file saved by another
    // spreadsheet program (which drops its definition): the printed sheets agree.
    void expectResavedTemplatePrintsTheSame(const char* file, const std::function<void()>& print)
    {
        // The first print uses the built template; the file is then resaved in place, under the
        // same name, and printed again through the same call.
        print();
        const QString own = lastWorkbook();
        ASSERT_FALSE(own.isEmpty()) << dialogs_->messages().join(u'\n').toStdString();
        const QStringList printed = OpenpyxlRows(own, QStringLiteral("PrintSheet"), 1, 12);
        QString error;
        ASSERT_TRUE(ResaveWithOpenpyxl(program_.filePath(QString::fromUtf8(file)), {}, &error)) << error.toStdString();
        print();
        // Without a new workbook the comparison below would read the first one twice and pass for
        // nothing.
        ASSERT_NE(lastWorkbook(), own) << dialogs_->messages().join(u'\n').toStdString();
        EXPECT_EQ(OpenpyxlRows(lastWorkbook(), QStringLiteral("PrintSheet"), 1, 12), printed);
        EXPECT_TRUE(dialogs_->entries.isEmpty());
    }

    TestDb testDb_;
    QTemporaryDir program_, out_;
    FilePresenter* files_ = nullptr;
    ScopedDialogService dialogs_;
    BatchCondition condition_;
    clsAlarmLong max_, step_;
    qint32 maximum_ = 0, steps_ = 0, radius_ = 0;
};

class ButtonListTest : public ListTest {
protected:
    void SetUp() override
    {
        ListTest::SetUp();
        // An ASSERT or a skip in the base SetUp returns from that function only. Without this
        // check the inserts below would run with no open database.
        if (HasFatalFailure() || IsSkipped())
            return;
        exec("INSERT INTO Trucks (ID, TruckNo) VALUES (1, 1)");
        exec("INSERT INTO Drivers (ID, Name, BelongID) VALUES (5, '五郎', 10), (9, '九郎', 20)");
        exec("INSERT INTO Places (ID, Name, Latitude, Longitude, REC_DelFlag) VALUES"
             " (7, '本社', 'N35.5', 'E139.5', 0), (8, '倉庫', 'N35.6', 'E139.6', 0)");
        // The trips sit around the edges of the period: 202 starts an hour before its last
        // midnight, 203 exactly on it. Since the start of the trip decides, the press of 202 at
        // 00:30 on May 1 belongs to the list.
        trip(201, "2010-04-03T09:00:00", {5});
        trip(202, "2010-04-30T23:00:00", {9});   // last day of the period; presses after midnight
        trip(203, "2010-05-01T00:00:00", {5});   // outside
        // Inserted before the earlier press of 10:00, so that the list has to sort by time. Its
        // position is far from place 7, which shows that a registered PlaceID wins over the search
        // by position.
        press(201, 51, "2010-04-03T14:05:09", MilliMinutes("N35.1"), MilliMinutes("E139.1"), 7);   // registered place
        // PlaceID 0 stands for no registered place; the position is exactly that of place 8, so
        // the name comes from the nearest place.
        press(201, 51, "2010-04-03T10:00:00", MilliMinutes("N35.6"), MilliMinutes("E139.6"), 0);   // at place 8
        press(201, 51, "2010-04-03T11:00:00", 1, 1, 0, 1);                                      // deleted
        press(201, 52, "2010-04-03T12:00:00", 1, 1, 0);                                         // another event
        press(202, 51, "2010-05-01T00:30:00", QVariant(), QVariant(), 0);                       // no fix
        press(202, 51, nullptr, 1, 1, 0);                                                       // no time
        press(203, 51, "2010-05-01T08:00:00", 1, 1, 0);
        condition_.FromDate = At("2010-04-01T00:00:00");
        condition_.ToDate = At("2010-04-30T23:59:59");
    }
    void trip(qint32 id, const char* start, std::initializer_list<int> drivers)
    {
        exec("INSERT INTO General (ID, TruckID, StartTime) VALUES (?, 1, ?)", {id, At(start)});
        for (int d : drivers)
            exec("INSERT INTO DriversOfOp (GeneralID, DriverID) VALUES (?, ?)", {id, d});
    }
    void press(qint32 general, int eventNo, const char* when, const QVariant& lat, const QVariant& lon, int placeId,
               int deleted = 0)
    {
        // Missing values are bound as nulls of the column's type rather than as untyped variants.
        // seq_ runs on over all trips, so no two presses share a sequence number, even with equal
        // trip and event.
        exec("INSERT INTO EventLog (GeneralID, EventNo, SeqNo, Date, Latitude, Longitude, PlaceID, REC_DelFlag)"
             " VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
             {general, eventNo, ++seq_, when ? QVariant(At(when)) : QVariant(QMetaType(QMetaType::QDateTime)),
              lat.isValid() ? lat : QVariant(QMetaType(QMetaType::Int)),
              lon.isValid() ? lon : QVariant(QMetaType(QMetaType::Int)), placeId, deleted});
    }
    int seq_ = 0;
};

} // namespace

TEST_F(ButtonListTest, ListsEveryUndeletedPressWithItsPlaceAndTheEndMark)
{
    mdlPrintButtonList::PrintDriverButtonList(condition_, &max_, &step_);
    const QString path = lastWorkbook();
    ASSERT_FALSE(path.isEmpty()) << dialogs_->messages().join(u'\n').toStdString();
    EXPECT_TRUE(dialogs_->entries.isEmpty());
    // Two presses of trip 201 and two of 202 count, each once for reading and once for writing: 4
    // x 2 = 8. The deleted press, event 52 and trip 203 add nothing.
    EXPECT_EQ(maximum_, 8);   // four presses read
    EXPECT_EQ(steps_, 8);     // read, then written

    const QStringList rows = OpenpyxlRows(path, QStringLiteral("DataSheet"), 1, 16);
    EXPECT_EQ(rows.value(0), QStringLiteral("PrintSheet,DataSheet"));
    EXPECT_EQ(rows.value(1), QString());   // B1 emptied after the activation pass
    // The lines start at row 11, so rows 11 to 14 are the presses, row 15 the end mark and row 16
    // blank. The first column is the day the trip started, which is why a press on May 1 stands
    // under April 30.
    EXPECT_EQ(rows.mid(11), (QStringList{
        QStringLiteral("2010/04/03|五郎|2010/04/03 10:00:00|倉庫|201"),
        QStringLiteral("2010/04/03|五郎|2010/04/03 14:05:09|本社|201"),
        QStringLiteral("2010/04/30|九郎|2010/05/01 00:30:00|GPS未捕捉|202"),
        QStringLiteral("2010/04/30|九郎|||202"),   // no time: the apostrophes alone
        QStringLiteral("*"),
        QString()}));

    // On the printed sheet the lines start at row 4, below the column titles in row 3; four
    // presses end at row 7.
    const QStringList printed = OpenpyxlRows(path, QStringLiteral("PrintSheet"), 1, 9);
    EXPECT_EQ(printed.value(1), QStringLiteral("２０１０年　４月度|乗務員別ボタン一覧表"));
    EXPECT_EQ(printed.value(3), QStringLiteral("運行日|乗務員|日時|場所|運行ID"));
    EXPECT_EQ(printed.value(4), QStringLiteral("2010/04/03|五郎|2010/04/03 10:00:00|倉庫|201"));
    EXPECT_EQ(printed.value(7), QStringLiteral("2010/04/30|九郎|||202"));
    EXPECT_EQ(printed.value(8), QString());   // the end mark is not printed
}

TEST_F(ButtonListTest, TheDriverFilterAndAPlaceRegisteredSinceTheLastListAreUsed)
{
    condition_.DriverID = 9;
    // The condition on Date moves just the press of 00:30 to a position where no place is
    // registered yet; the press without a time stays as it was.
    exec("UPDATE EventLog SET Latitude = ?, Longitude = ? WHERE GeneralID = 202 AND Date IS NOT NULL",
         {MilliMinutes("N35.8"), MilliMinutes("E139.8")});
    mdlPrintButtonList::PrintDriverButtonList(condition_, &max_, &step_);
    // Adding the place between two lists of the same run shows that places are read anew for each
    // list. Places kept from the first one would leave the name out of the second.
    exec("INSERT INTO Places (ID, Name, Latitude, Longitude, REC_DelFlag) VALUES (11, '新店', 'N35.8', 'E139.8', 0)");
    mdlPrintButtonList::PrintDriverButtonList(condition_, &max_, &step_);
    ASSERT_EQ(files_->Workbooks.size(), 2) << dialogs_->messages().join(u'\n').toStdString();
    // No map to ask: a position near no place has no name.
    EXPECT_EQ(OpenpyxlRows(files_->Workbooks[0], QStringLiteral("DataSheet"), 11, 13).mid(1),
              (QStringList{QStringLiteral("2010/04/30|九郎|2010/05/01 00:30:00|GPS未捕捉|202"),
                           QStringLiteral("2010/04/30|九郎|||202"), QStringLiteral("*")}));
    EXPECT_EQ(OpenpyxlRows(files_->Workbooks[1], QStringLiteral("DataSheet"), 11, 11).value(1),
              QStringLiteral("2010/04/30|九郎|2010/05/01 00:30:00|新店|202"));
}

// The printed list shows its month heading whole, on one line and as text; December's is the
// widest.
TEST_F(ButtonListTest, PrintedMonthHeadingIsWholeOnOneLine)
{
    // This replaces the presenter from SetUp, so files_ is not used from here on. One cell is
    // asked for, and one measured text is expected back.
    auto* measured = new MeasuringPresenter(out_.path(), {QPoint(1, 1)});
    SetWorkbookPresenter(std::unique_ptr<WorkbookPresenter>(measured));
    exec("INSERT INTO General (ID, TruckID, StartTime) VALUES (301, 1, ?)", {At("2026-12-10T08:00:00")});
    exec("INSERT INTO DriversOfOp (GeneralID, DriverID) VALUES (301, 5)");
    press(301, 51, "2026-12-10T09:00:00", QVariant(), QVariant(), 0);
    // The other trips all start in 2010, so trip 301 is alone in this period.
    condition_.FromDate = At("2026-12-01T00:00:00");
    condition_.ToDate = At("2026-12-31T23:59:59");
    mdlPrintButtonList::PrintDriverButtonList(condition_, &max_, &step_);
    ASSERT_EQ(measured->Pdfs.size(), 1) << dialogs_->messages().join(u'\n').toStdString();
    ASSERT_EQ(measured->Texts.size(), 1);
    EXPECT_TRUE(WholeOnOneLine(measured->Texts[0]));
    // The ideographic blank reads back as a gap between words.
    const QString text = PdfText(measured->Pdfs[0]);
    EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("２０２６年\\s+１２月度")))) << text.toStdString();
}

TEST_F(ButtonListTest, NoPressInThePeriodGivesTheMessageAndNoWorkbook)
{
    // Even trip 203, the latest, starts on May 1, so no trip falls in June.
    condition_.FromDate = At("2010-06-01T00:00:00");
    condition_.ToDate = At("2010-06-30T23:59:59");
    mdlPrintButtonList::PrintDriverButtonList(condition_, &max_, &step_);
    EXPECT_TRUE(files_->Workbooks.isEmpty());
    // Fatal on purpose: entries[0] below must not be read from an empty list.
    ASSERT_EQ(dialogs_->entries.size(), 1);
    EXPECT_EQ(dialogs_->entries[0].title, QStringLiteral("No Data"));
    EXPECT_EQ(dialogs_->entries[0].icon, DialogIcon::Information);
    EXPECT_EQ(dialogs_->entries[0].text, QStringLiteral("該当データがありません。"));
}

TEST_F(ButtonListTest, ResavedTemplatePrintsTheSameLines)
{
    expectResavedTemplatePrintsTheSame("乗務員別ボタン一覧表.xlsx",
                                       [&] { mdlPrintButtonList::PrintDriverButtonList(condition_, &max_, &step_); });
}

namespace {

// One vehicle for each case of the fuel list. Vehicle IDs differ from vehicle numbers (ID 112 is
// number 12), so a mix-up of the two shows in the rows.
class FuelListTest : public ListTest {
protected:
    void SetUp() override
    {
        ListTest::SetUp();
        if (HasFatalFailure() || IsSkipped())
            return;
        exec("INSERT INTO Belongs (ID, Name) VALUES (1, '本社'), (2, '支社')");
        exec("INSERT INTO Drivers (ID, Name, BelongID) VALUES (3, '三郎', 1)");
        // Office 99 has no row in Belongs, and DriverID 0 names no driver. The lowest number, 7,
        // belongs to the second office, so sorting by office ID would give a different order.
        exec("INSERT INTO Trucks (ID, TruckNo, BelongID, DriverID) VALUES"
             " (112, 12, 1, 3), (107, 7, 2, 0), (120, 20, 99, 3), (130, 30, 1, 0), (131, 31, 1, 0), (140, 40, 1, 0)");
        // Two records to be summed: 300 + 200 = 500 km on 30 + 20 = 50 L gives a rate of 10.
        trip(301, 112, "2010-04-02T08:00:00", "2010-04-02T18:00:00", {{1000, 1300, 30}, {1300, 1500, 20}});
        trip(302, 107, "2010-04-10T08:00:00", "2010-04-10T18:00:00", {{0, 80, 0}});      // nothing supplied
        trip(303, 120, "2010-04-11T08:00:00", "2010-04-11T18:00:00", {{0, 50, 5}});      // no office row
        // Trips 304 and 305 each cross one edge of April, in opposite directions: by start time
        // 304 is in and 305 out, by end time the reverse.
        trip(304, 130, "2010-04-30T20:00:00", "2010-05-01T02:00:00", {{0, 100, 10}});    // ends after the period
        trip(305, 131, "2010-03-31T22:00:00", "2010-04-01T01:00:00", {{0, 60, 4}});      // starts before it
        trip(306, 140, "2010-04-12T08:00:00", "2010-04-12T18:00:00", {});               // no refuelling
        condition_.FromDate = At("2010-04-01T00:00:00");
        condition_.ToDate = At("2010-04-30T23:59:59");
    }
    // Each entry of fuel is meter start, meter end and litres supplied; an empty list makes a trip
    // without refuelling.
    void trip(qint32 id, qint32 truck, const char* start, const char* end, std::initializer_list<std::array<double, 3>> fuel)
    {
        exec("INSERT INTO General (ID, TruckID, StartTime, EndTime) VALUES (?, ?, ?, ?)", {id, truck, At(start), At(end)});
        for (const auto& f : fuel)
            exec("INSERT INTO SupplyFuel (GeneralID, MeterStart, MeterEnd, SupplyFuel) VALUES (?, ?, ?, ?)",
                 {id, f[0], f[1], f[2]});
    }
    QStringList run(bool byEndTime)
    {
        // A test may print several times into the same presenter, so the new workbook is
        // recognised by the count. If none appears, the failure is recorded and an empty list
        // returned, rather than the rows of an earlier run.
        const qsizetype before = files_->Workbooks.size();
        mdlPrintFuelList::PrintFuelList(condition_, &max_, &step_, byEndTime);
        EXPECT_EQ(files_->Workbooks.size(), before + 1) << dialogs_->messages().join(u'\n').toStdString();
        if (files_->Workbooks.size() == before)
            return {};
        return OpenpyxlRows(files_->Workbooks.back(), QStringLiteral("DataSheet"), 11, 17).mid(1);
    }
};

} // namespace

TEST_F(FuelListTest, SumsTheRefuellingRecordsPerVehicleInVehicleOrder)
{
    const QStringList rows = run(false);
    // Vehicle 20 is left out because its office has no row, 31 because its trip started in March,
    // and 40 because it has no refuelling record. The three vehicles left make a progress total of
    // 3 x 2 = 6.
    EXPECT_EQ(rows, (QStringList{
        QStringLiteral("支社|7|80|0|0"),          // no regular driver; 0 supplied gives 0
        QStringLiteral("本社|12|500|50|10|三郎"),
        QStringLiteral("本社|30|100|10|10"),      // started in the period
        QStringLiteral("*"), QString(), QString(), QString()}));
    EXPECT_EQ(maximum_, 6);
    EXPECT_EQ(steps_, 6);
    const QStringList printed = OpenpyxlRows(files_->Workbooks.back(), QStringLiteral("PrintSheet"), 1, 8);
    EXPECT_EQ(printed.value(1), QStringLiteral("２０１０年　４月|燃料集計表"));
    EXPECT_EQ(printed.value(3), QStringLiteral("所属|車番|走行距離(km)|給油量(L)|燃費(km/L)|主乗務員"));
    EXPECT_EQ(printed.value(5), QStringLiteral("本社|12|500|50|10|三郎"));
    EXPECT_EQ(printed.value(7), QString());   // the end mark is not printed
}

TEST_F(FuelListTest, TheEndTimeOptionTheOfficeAndTheDayRangeHeading)
{
    condition_.RangeKind = 1;
    // With the period starting on March 25, trip 305 would be in by either time. What shows that
    // the end time is used is vehicle 30, missing because its trip ends on May 1. Vehicle 31 gives
    // 60 / 4 = 15.
    condition_.FromDate = At("2010-03-25T00:00:00");
    condition_.ToDate = At("2010-04-30T23:59:59");
    EXPECT_EQ(run(true), (QStringList{QStringLiteral("支社|7|80|0|0"), QStringLiteral("本社|12|500|50|10|三郎"),
                                      QStringLiteral("本社|31|60|4|15"), QStringLiteral("*"), QString(), QString(),
                                      QString()}));
    const QStringList printed = OpenpyxlRows(files_->Workbooks.back(), QStringLiteral("PrintSheet"), 1, 1);
    EXPECT_EQ(printed.value(1), QStringLiteral("2010年03月25日<CR>～2010年04月30日|　　燃料集計表"));

    // Vehicle 7 is the only one of office 2, so the end mark follows it directly. Each call of run
    // prints a workbook of its own.
    condition_.BelongID = 2;
    EXPECT_EQ(run(false).value(0), QStringLiteral("支社|7|80|0|0"));
    EXPECT_EQ(run(false).value(1), QStringLiteral("*"));
}

TEST_F(FuelListTest, NoRefuellingInThePeriodGivesTheMessageAndNoWorkbook)
{
    condition_.FromDate = At("2010-06-01T00:00:00");
    condition_.ToDate = At("2010-06-30T23:59:59");
    // Called directly, since run expects a new workbook and would report a failure here.
    mdlPrintFuelList::PrintFuelList(condition_, &max_, &step_, false);
    EXPECT_TRUE(files_->Workbooks.isEmpty());
    ASSERT_EQ(dialogs_->entries.size(), 1);
    EXPECT_EQ(dialogs_->entries[0].title, QStringLiteral("No Data"));
    EXPECT_EQ(dialogs_->entries[0].text, QStringLiteral("該当データがありません。"));
}

TEST_F(FuelListTest, ResavedTemplatePrintsTheSameLines)
{
    // The file name has to be that of a template saved in SetUp, because the helper resaves that
    // very file before the second print.
    expectResavedTemplatePrintsTheSame("燃料集計表.xlsx", [&] { mdlPrintFuelList::PrintFuelList(condition_, &max_, &step_, false); });
}
