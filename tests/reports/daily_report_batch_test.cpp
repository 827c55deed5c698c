// The batch daily report output on stored logger trips in the real database, through the
// program's templates, the files read back by openpyxl: one workbook per driver, one report
// sheet per driver, the ideal-speed variant per driver and vehicle with its overwrite question
// and its list of drivers without divergence, and the failures that end or skip an output.
#include "reports/daily/DailyReportBatch.h"

#include "core/DbConnection.h"
#include "coregui/ScriptedDialogService.h"
#include "core/GlobalConfig.h"
#include "coregui/ReportTemplates.h"
#include "core/SettingsStore.h"
#include "core/clsAlarmLong.h"
#include "fixtures/ResavedWorkbook.h"
#include "fixtures/StoredTrip.h"
#include "platform/Cp932.h"
#include "reports/daily/DailyReportPrintSheet.h"
#include "reports/daily/DailyReportTemplates.h"
#include "reports/daily/IdealReportTemplate.h"
#include "reports/daily/ReportGraphOutput.h"
#include "reports/daily/ReportRunState.h"
#include "support/TestDb.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace DailyReport;

namespace {

const QString kIchiro = QStringLiteral("運転 一郎");
// Drivers 202 and 203 both carry this name, so the tests can see what happens when two drivers
// would claim the same file or sheet name. Driver 201 has the name above.
const QString kJiro = QStringLiteral("運転 二郎");
const QString kReg1 = QStringLiteral("品川100あ1234");
// storeTrip() gives kReg1 to truck 1 and this registration to any other truck number.
const QString kReg2 = QStringLiteral("品川100い5678");

// Every non-empty cell of a workbook as openpyxl reads it ("Sheet2!A1" -> text), and the sheet
// names in order under "#sheets".
QHash<QString, QString> ReadBook(const QString& path)
{
    // The script prints one line per cell, coordinate and text parted by a tab. Line feeds inside
    // a cell become blanks, as each would otherwise start a new line here, and a whole float such
    // as 3.0 is printed as 3, so that a cell can be compared with QString::number().
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"),
            {QStringLiteral("-c"),
             QStringLiteral("import sys,openpyxl\n"
                            "wb=openpyxl.load_workbook(sys.argv[1])\n"
                            "sys.stdout.reconfigure(encoding='utf-8')\n"
                            "print('#sheets\\t' + '|'.join(wb.sheetnames))\n"
                            "for ws in wb.worksheets:\n"
                            "  for row in ws.iter_rows():\n"
                            "    for c in row:\n"
                            "      if c.value is not None and str(c.value) != '':\n"
                            "        v = c.value\n"
                            "        if isinstance(v, float) and v.is_integer(): v = int(v)\n"
                            "        print(ws.title + '!' + c.coordinate + '\\t' + str(v).replace('\\n', ' '))\n"),
             path});
    p.waitForFinished(60000);
    // A failed script marks the test as failed but does not stop it; the caller then gets whatever
    // was printed, possibly an empty hash, so later checks may fail as a consequence.
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    QHash<QString, QString> cells;
    for (const QString& line : QString::fromUtf8(p.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts)) {
        // Only the first tab is the separator, so a tab inside the cell's own text stays in the
        // value.
        const qsizetype tab = line.indexOf(u'\t');
        cells.insert(line.left(tab), line.mid(tab + 1));
    }
    return cells;
}

// The trip IDs in column A of a workbook's Sheet2 from `first` on, every `step` rows, until empty.
QStringList ColumnA(const QHash<QString, QString>& book, int first, int step)
{
    QStringList ids;
    // The first missing cell ends the walk, so a gap hides what is below it. Trips are read with
    // step 5 and the event list with step 1. With step 5 the walk can run on into the event list:
    // for two trips it reads rows 1, 6 and then 11, which is already an event. Callers therefore
    // cut the result with mid().
    for (int row = first; book.contains(QStringLiteral("Sheet2!A%1").arg(row)); row += step)
        ids << book.value(QStringLiteral("Sheet2!A%1").arg(row));
    return ids;
}

// Each test gets its own temporary program, common and output folders, freshly built templates and
// a database with four drivers. The code under test works on process-wide state (settings, run
// state, the shared connection), so SetUp() saves what it changes and TearDown() puts it back.
// Tests store trips with storeTrip(), output them with run() and look at the files and at what
// run() recorded.
class BatchTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal assertion in SetUp() makes googletest skip the test body, so no test runs on a
        // half-prepared fixture; TearDown() is still called.
        ASSERT_TRUE(TestDb::available()) << "no test database: run the tests through scripts/test.sh";
        ASSERT_TRUE(dir_.isValid());
        // The variable and the folder are in place, and the remembered location is emptied, before
        // InitSettingsLocation() is called, so the settings belong to this test's temporary
        // folder.
        qputenv("ZZ_SETTINGS_DIR", dir_.filePath(QStringLiteral("settings")).toUtf8());
        QDir().mkpath(dir_.filePath(QStringLiteral("settings")));
        TheConfig().SettingsLocation = {};
        ASSERT_TRUE(InitSettingsLocation());
        // The main window makes the graph folder's parent at start-up.
        for (const QString& f : {program(), common() + QStringLiteral("/QUORBA"), out()})
            QDir().mkpath(f);
        SetProgramFolder(program());
        SetCommonAppDataFolder(common());
        // The run state is global and the ideal-speed tests switch its modes on. Starting from a
        // default one keeps the switches and counters of one test out of the next.
        savedRun_ = TheReportRun();
        TheReportRun() = ReportRunState{};
        GlobalConfig& c = TheConfig();
        // The values are taken by position, so their order must match the members of saved_ below.
        saved_ = {c.BikeBands, c.BBMode, c.UseTemporarilyStop};
        c.BikeBands = false;
        c.BBMode = 0;
        c.UseTemporarilyStop = false;
        // Both templates are registered before BuildReportTemplate() asks for them by name in the
        // loop.
        RegisterDailyReportTemplates();
        RegisterIdealReportTemplate();
        for (const char* name : {"日報_GPS.xls", "日報_GPS_IDEAL.xls"}) {
            const std::unique_ptr<Workbook> book = BuildReportTemplate(QString::fromUtf8(name));
            ASSERT_TRUE(book) << name;
            QString error;
            // The names end in .xls and the saved files get one more letter: 日報_GPS.xls is written
            // as 日報_GPS.xlsx. Tests that replace a template must use the longer name.
            ASSERT_TRUE(book->save(QDir(program()).filePath(QString::fromUtf8(name) + u'x'), &error))
                << error.toStdString();
        }
        ASSERT_TRUE(TheDb().open(tdb_.connectionString(), DbEngine::PostgreSql)) << TheDb().lastError().toStdString();
        QString error;
        // The chain stops at the first driver that cannot be written, so the error printed is that
        // driver's. The slash in the name of driver 204 is there on purpose: it cannot stand in a
        // file name.
        ASSERT_TRUE(WriteStoredDriver(TheDb(), 201, kIchiro, 1, QStringLiteral("本社"), &error) &&
                    WriteStoredDriver(TheDb(), 202, kJiro, 1, QStringLiteral("本社"), &error) &&
                    WriteStoredDriver(TheDb(), 203, kJiro, 1, QStringLiteral("本社"), &error) &&
                    WriteStoredDriver(TheDb(), 204, QStringLiteral("山田/花子"), 1, QStringLiteral("本社"), &error))
            << error.toStdString();
        // The two counters are read differently: a new maximum replaces the last one, while steps
        // are added up. A finished output can thus be checked by comparing the sum of its steps
        // with the maximum.
        QObject::connect(&max_, &clsAlarmLong::InputValue, [this](qint32 v) { maxSeen_ = v; });
        QObject::connect(&step_, &clsAlarmLong::InputValue, [this](qint32 v) { steps_ += v; });
    }
    void TearDown() override
    {
        // The connection is closed while tdb_ still exists, because the fixture's members are
        // destroyed only after TearDown().
        TheDb().close();
        TheReportRun() = savedRun_;
        GlobalConfig& c = TheConfig();
        c.BikeBands = saved_.bikeBands;
        c.BBMode = saved_.bbMode;
        c.UseTemporarilyStop = saved_.stop;
        SetCommonAppDataFolder(QString());
        SetProgramFolder(QString());
        // The temporary folder is deleted together with dir_, so neither the variable nor the
        // remembered location may go on pointing into it.
        qunsetenv("ZZ_SETTINGS_DIR");
        TheConfig().SettingsLocation = {};
    }

    QString program() const { return dir_.filePath(QStringLiteral("program")); }
    QString common() const { return dir_.filePath(QStringLiteral("common")); }
    QString out() const { return dir_.filePath(QStringLiteral("out")); }
    QString outFile(const QString& name) const { return QDir(out()).filePath(name); }
    // Only plain files count. Several tests block a file name by making a folder of that name, and
    // such a folder must not appear in this list. The entries are sorted by name, which the
    // comparisons with whole lists rely on.
    QStringList outFiles() const { return QDir(out()).entryList({QStringLiteral("*.xlsx")}, QDir::Files, QDir::Name); }
    QStringList graphFiles() const
    {
        // The tests expect this list to be empty after an output, also after a failed one: the
        // graph pictures are intermediate files and must not stay behind.
        return QDir(GetReportGraphFolder()).entryList({QStringLiteral("*.bmp")}, QDir::Files);
    }

    // A two-minute logger trip at 100 km/h with a slower stretch, and one event.
    qint32 storeTrip(qint32 driver, int day, qint32 truck = 1)
    {
        StoredTrip t;
        t.DataKind = 100;
        t.TruckID = truck;
        t.TruckNo = 100 + truck;
        t.RegNumber = truck == 1 ? kReg1 : kReg2;
        t.StartTime = QDateTime(QDate(2026, 3, day), QTime(9, 0));
        // Both ends are included: 9:00:00 to 9:01:59 is 119 seconds but 120 samples, the length
        // given to Speed and Direction below.
        t.EndTime = t.StartTime.addSecs(119);
        t.Distance = 3;
        t.DriverIDs = {driver};
        t.General.insert(QStringLiteral("MaxSpeed"), 100);
        StoredTripPage p;
        p.Start = t.StartTime;
        p.End = t.EndTime;
        p.Speed.assign(120, 100);
        // Samples 40 to 59 drop to 60 km/h, so twenty seconds of the trip differ from the rest.
        for (std::size_t i = 40; i < 60; ++i)
            p.Speed[i] = 60;
        p.Direction.assign(120, 900);
        t.Pages = {p};
        StoredEvent e;
        e.SeqNo = 1;
        e.Date = t.StartTime.addSecs(30);
        e.EventNo = 1;
        e.DriverID = driver;
        t.Events = {e};
        QString error;
        const qint32 id = WriteStoredTrip(TheDb(), t, &error);
        // This has to be EXPECT, since googletest's ASSERT macros cannot be used in a function
        // that returns a value. After a failure the ID is still returned and the test goes on.
        EXPECT_GT(id, 0) << error.toStdString();
        return id;
    }

    // Puts the IDs into the comma-separated text the output expects, in the order given, so that a
    // test can pass them unsorted. The recorded figures are emptied first and describe the latest
    // run alone, while the global run state carries over from one call to the next within a test.
    void run(const QList<qint32>& ids, qint32 unit, const ReportStatusSink& status = {})
    {
        QStringList list;
        for (qint32 id : ids)
            list << QString::number(id);
        maxSeen_ = 0;
        steps_ = 0;
        statusSeen_.clear();
        QImage picture;
        OutputDailyReports(
            picture,
            [&](const QString& text) {
                // The text is recorded before the caller's own sink sees it. That sink runs in the
                // middle of the output and may change the folder under it, as the test of the
                // failures does.
                statusSeen_ << text;
                if (status)
                    status(text);
            },
            list.join(u','), &max_, &step_, out(), unit);
    }

    TestDb tdb_;
    QTemporaryDir dir_;
    ReportRunState savedRun_;
    struct {
        bool bikeBands;
        qint16 bbMode;
        bool stop;
    } saved_{};
    clsAlarmLong max_, step_;
    qint32 maxSeen_ = 0, steps_ = 0;
    QStringList statusSeen_;
};

TEST_F(BatchTest, BookUnitWritesOneFilePerDriverWithOnlyItsRows)
{
    // The first driver's trips are stored first and so have the lower IDs, but run() below gets
    // all three in reverse. The files must still hold a1 before a2.
    const qint32 a1 = storeTrip(201, 2), a2 = storeTrip(201, 3), b1 = storeTrip(202, 2);
    const QString ichiroFile = outFile(kIchiro + QStringLiteral("_運転レポート.xlsx"));
    {
        // A file of the same name is already there and is not even a workbook. Outside the
        // ideal-speed variant it is replaced without a question, which the empty dialog list and
        // the readable book below confirm.
        QFile old(ichiroFile);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("an older report");
    }
    ScopedDialogService dialogs;
    run({b1, a2, a1}, kBookUnit);
    EXPECT_TRUE(dialogs->entries.isEmpty()) << dialogs->messages().join(u'|').toStdString();
    EXPECT_EQ(outFiles(), (QStringList{kIchiro + QStringLiteral("_運転レポート.xlsx"), kJiro + QStringLiteral("_運転レポート.xlsx")}));
    // The maximum is one step per driver plus one, not one per trip: two drivers give 3 here, and
    // the four drivers of the next test give 5.
    EXPECT_EQ(maxSeen_, 3);
    EXPECT_EQ(steps_, 3);
    EXPECT_TRUE(statusSeen_.contains(QStringLiteral("運転レポート出力中[2 / 2]")));
    // The last status is an empty text, so the status line does not keep showing an output that is
    // over.
    EXPECT_EQ(statusSeen_.back(), QString());
    EXPECT_TRUE(graphFiles().isEmpty());

    struct Expect {
        QString file;
        QStringList trips;
    };
    for (const Expect& e : {Expect{ichiroFile, {QString::number(a1), QString::number(a2)}},
                            Expect{outFile(kJiro + QStringLiteral("_運転レポート.xlsx")), {QString::number(b1)}}}) {
        const QHash<QString, QString> book = ReadBook(e.file);
        const int n = int(e.trips.size());
        EXPECT_EQ(book.value(QStringLiteral("Sheet3!A1")), QString::number(n)) << e.file.toStdString();
        // A trip takes five rows of Sheet2, so two trips start at rows 1 and 6 and the events
        // follow from row 11; with one trip they follow from row 6. The cut to n drops the event
        // row that step 5 can reach.
        EXPECT_EQ(ColumnA(book, 1, 5).mid(0, n), e.trips);
        // The event list follows the driver's blocks: one event per trip, of these trips only.
        EXPECT_EQ(ColumnA(book, 5 * n + 1, 1), e.trips);
        for (int k = 1; k <= n; ++k)
            EXPECT_TRUE(book.value(QStringLiteral("Sheet3!F%1").arg(GraphBlockRow(k, 0))).contains(QStringLiteral("Speed")))
                << k;
        // Graph blocks count from 1, so block n + 1 is the first that must not exist. A cell found
        // there would be left over from the template or from another driver.
        EXPECT_FALSE(book.contains(QStringLiteral("Sheet3!F%1").arg(GraphBlockRow(n + 1, 0))));
    }
}

TEST_F(BatchTest, BookUnitFileNamesAndACopyThatCannotBeMade)
{
    // Driver 201's trip is stored last and has the highest ID, so the order of the trip IDs
    // differs from the order of the drivers.
    const qint32 b = storeTrip(202, 2), c = storeTrip(203, 2), d = storeTrip(204, 2), a = storeTrip(201, 2);
    // The file of driver 204 cannot be made: a folder holds its name.
    ASSERT_TRUE(QDir(out()).mkdir(QStringLiteral("山田_花子_運転レポート.xlsx")));
    ScopedDialogService dialogs;
    run({a, b, c, d}, kBookUnit);
    // Driver 202 comes first and gets the plain name; 203 has the same name and gets its ID added,
    // so neither file overwrites the other. 山田/花子 is missing, as outFiles() leaves out the folder.
    EXPECT_EQ(outFiles(), (QStringList{kIchiro + QStringLiteral("_運転レポート.xlsx"), kJiro + QStringLiteral("_203_運転レポート.xlsx"),
                                       kJiro + QStringLiteral("_運転レポート.xlsx")}));
    EXPECT_EQ(ColumnA(ReadBook(outFile(kJiro + QStringLiteral("_203_運転レポート.xlsx"))), 1, 5).value(0), QString::number(c));
    ASSERT_EQ(dialogs->entries.size(), 1);
    EXPECT_EQ(dialogs->entries[0].title, QStringLiteral("日報コピーエラー"));
    // The message gives the name as stored, with the slash, although the file name has an
    // underscore in its place.
    EXPECT_TRUE(dialogs->entries[0].text.endsWith(QStringLiteral("\n山田/花子"))) << dialogs->entries[0].text.toStdString();
    // Four drivers plus one: the driver whose file could not be made still counts as a step, so
    // the progress reaches its end.
    EXPECT_EQ(steps_, 5);
    EXPECT_TRUE(graphFiles().isEmpty());
}

TEST_F(BatchTest, SheetUnitNamesOneReportSheetPerDriver)
{
    const qint32 a1 = storeTrip(201, 2), a2 = storeTrip(201, 3), b1 = storeTrip(202, 2), c1 = storeTrip(203, 2);
    const QString file = outFile(QStringLiteral("運転レポート.xlsx"));
    struct Case {
        QList<qint32> trips;
        QString sheets;
        QStringList pageDrivers;   // the driver on the first page of each report sheet
    };
    // With more than one driver the report sheets take the drivers' names; a single driver's sheet
    // stays Sheet1. Sheet2 and Sheet3 are shared and come last in each case.
    const Case cases[] = {
        {{a1, a2, b1}, kIchiro + u'|' + kJiro + QStringLiteral("|Sheet2|Sheet3"), {kIchiro, kJiro}},
        {{b1}, QStringLiteral("Sheet1|Sheet2|Sheet3"), {kJiro}},
        // A second sheet of the same name is refused: the copy keeps the name it was given.
        {{b1, c1}, kJiro + u'|' + kJiro + QStringLiteral(" (2)|Sheet2|Sheet3"), {kJiro, kJiro}},
    };
    for (const Case& k : cases) {
        ScopedDialogService dialogs;
        // All cases write the same file name, so from the second case on the previous workbook is
        // replaced, again without a question.
        run(k.trips, kSheetUnit);
        EXPECT_TRUE(dialogs->entries.isEmpty()) << dialogs->messages().join(u'|').toStdString();
        EXPECT_EQ(outFiles(), QStringList{QStringLiteral("運転レポート.xlsx")});
        const QHash<QString, QString> book = ReadBook(file);
        EXPECT_EQ(book.value(QStringLiteral("#sheets")), k.sheets);
        // Sheet3 counts trips, not drivers: 3, 1 and 2 in the three cases.
        EXPECT_EQ(book.value(QStringLiteral("Sheet3!A1")), QString::number(k.trips.size()));
        const QStringList sheets = k.sheets.split(u'|');
        // The report sheets come first in the sheet list, so sheet i belongs to page driver i and
        // the loop never gets to Sheet2 and Sheet3.
        for (int i = 0; i < k.pageDrivers.size(); ++i)
            EXPECT_EQ(book.value(sheets[i] + QStringLiteral("!C%1").arg(ReportPage::kDriver.Row)), k.pageDrivers[i])
                << sheets[i].toStdString();
        const qint32 drivers = qint32(k.pageDrivers.size());
        // Six steps come on top of one per driver, giving 8, 7 and 8 for the three cases. The sum
        // of the steps must be the same, or the progress bar would stop short or run over.
        EXPECT_EQ(maxSeen_, drivers + 6);
        EXPECT_EQ(steps_, drivers + 6);
        EXPECT_EQ(statusSeen_.back(), QString());
        EXPECT_TRUE(graphFiles().isEmpty());
    }
}

TEST_F(BatchTest, IdealVariantWritesPerVehicleAndAsksBeforeReplacing)
{
    // One driver with two vehicles: t1 and t3 belong to truck 1, t2 to truck 2. Grouping by driver
    // alone would give one file; by driver and vehicle it gives two.
    const qint32 t1 = storeTrip(201, 2, 1), t2 = storeTrip(201, 3, 2), t3 = storeTrip(201, 4, 1);
    // This is a reference into the global run state, so what is set here applies to the runs below
    // until TearDown() restores the saved state.
    IdealSpeedReportSettings& ideal = TheReportRun().IdealSpeedReport;
    ideal.IdealSpeedReportMode = true;
    ideal.GraphChoice = 1;

    std::vector<TripDriver> drivers;
    // The list is filled from index 1, so the two groups are drivers[1] and drivers[2]. The name
    // carries the registration after the last tab, which keeps the two vehicles of one driver
    // apart.
    ASSERT_EQ(LoadDriverList(TheDb(), QStringLiteral("%1,%2,%3").arg(t1).arg(t2).arg(t3), drivers), 2);
    EXPECT_EQ(drivers[1].DriverName, kIchiro + QStringLiteral("\t1\t") + kReg1);
    EXPECT_EQ(drivers[2].DriverName, kIchiro + QStringLiteral("\t2\t") + kReg2);

    // The date in the file name is the day of the output, not that of the trips, which lie in
    // March 2026. A second output on the same day therefore meets the same names.
    const QString today = QDate::currentDate().toString(QStringLiteral("yyyyMMdd"));
    const auto name = [&](const QString& reg, const QString& suffix) {
        return kIchiro + u'_' + reg + u'_' + today + suffix + QStringLiteral("_運行日報.xlsx");
    };
    {
        ScopedDialogService dialogs;
        run({t1, t2, t3}, kBookUnit);
        EXPECT_TRUE(dialogs->entries.isEmpty()) << dialogs->messages().join(u'|').toStdString();
    }
    EXPECT_EQ(outFiles(), (QStringList{name(kReg1, {}), name(kReg2, {})}));
    const QHash<QString, QString> first = ReadBook(outFile(name(kReg1, {})));
    // Rows 1 and 6 hold t1 and t3. Trip t2 lies between them by ID but belongs to the other
    // vehicle's file.
    EXPECT_EQ(ColumnA(first, 1, 5).mid(0, 2), (QStringList{QString::number(t1), QString::number(t3)}));
    EXPECT_EQ(first.value(QStringLiteral("Sheet3!A1")), QStringLiteral("2"));
    EXPECT_EQ(first.value(QStringLiteral("Sheet3!G%1").arg(GraphBlockRow(1, 0))), QStringLiteral("1,0,0-0"));
    const QHash<QString, QString> second = ReadBook(outFile(name(kReg2, {})));
    EXPECT_EQ(ColumnA(second, 1, 5).mid(0, 1), QStringList{QString::number(t2)});

    // Runs on the same day: declining to overwrite gives "_01", then "_02".
    for (const char* suffix : {"_01", "_02"}) {
        ScopedDialogService dialogs;
        // The answers are used in the order of the questions: No for the first vehicle, which must
        // then get a numbered name, and Yes for the second, whose file is replaced.
        dialogs->yesNoAnswers = {false, true};
        run({t1, t2}, kBookUnit);
        ASSERT_EQ(dialogs->entries.size(), 2);
        EXPECT_EQ(dialogs->entries[0].kind, QStringLiteral("yesno"));
        // In both rounds the question names the file without a number. In the second round "_01"
        // exists as well, but it is passed over without a question of its own and "_02" is taken,
        // so there are still just two dialogs.
        EXPECT_EQ(dialogs->entries[0].text,
                  QStringLiteral("出力フォルダーに、「%1」が存在します。\n上書きしますか？").arg(name(kReg1, {})));
        EXPECT_TRUE(QFile::exists(outFile(name(kReg1, QString::fromUtf8(suffix)))));
    }
    // The second vehicle's file was replaced each time (Yes): no numbered copies of it.
    EXPECT_EQ(outFiles().size(), 4);
}

TEST_F(BatchTest, IdealGraphOnlyListsDriversWithoutDivergenceAndTotalsAddABlock)
{
    const qint32 a = storeTrip(201, 2), b = storeTrip(202, 2), a2 = storeTrip(201, 3);
    IdealSpeedReportSettings& ideal = TheReportRun().IdealSpeedReport;
    ideal.IdealSpeedReportMode = true;
    ideal.GraphChoice = 2;
    ideal.IdealGraphWanted = true;
    ideal.Scale = 1;
    ideal.KairiHabaLow = 200;   // no sample departs that far
    ideal.KairiHabaHigh = 250;
    // The list lies in the output folder too, but outFiles() looks for *.xlsx and does not count
    // it.
    ideal.LogFile = outFile(QStringLiteral("乖離ワースト５未出力リスト.txt"));
    {
        ScopedDialogService dialogs;
        // Two separate outputs share one run state: the counters and the list go on from the first
        // to the second, so both drivers end up in one file.
        run({a}, kBookUnit);
        run({b}, kBookUnit);
        EXPECT_TRUE(dialogs->entries.isEmpty()) << dialogs->messages().join(u'|').toStdString();
    }
    EXPECT_TRUE(outFiles().isEmpty());
    EXPECT_EQ(ideal.UnprintedCount, 2);
    EXPECT_EQ(ideal.PeopleCount, 2);
    QFile log(ideal.LogFile);
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    // The bytes are compared as they are, so this fixes the CP932 encoding and the CR LF line ends
    // as well as the text. The drivers stand in the order in which they were output.
    EXPECT_EQ(log.readAll(), ToCp932(QStringLiteral("乖離ワースト５未出力リスト\r\n\r\n"
                                                    "今回の出力で、グラフが出力されなかった乗務員は、以下の通りです。\r\n") +
                                     QString(40, u'=') + QStringLiteral("\r\n") + kIchiro + QStringLiteral("\r\n") + kJiro +
                                     QStringLiteral("\r\n")));

    // Episodes shown: the file stays and nobody is listed.
    ideal.KairiHabaLow = 3;
    ideal.KairiHabaHigh = 100;
    run({a}, kBookUnit);
    EXPECT_EQ(outFiles().size(), 1);
    EXPECT_EQ(ideal.UnprintedCount, 2);
    // The count goes up for each output of a driver, not for each different person: the first
    // driver, the second and the first again make 3.
    EXPECT_EQ(ideal.PeopleCount, 3);
    // Driver, vehicle and day are the same in the next run, so a file left here would bring up the
    // overwrite question.
    QFile::remove(outFile(outFiles().value(0)));

    // Totals: one more block than trips, and no file is dropped for want of episodes.
    ideal.KairiHabaLow = 200;
    ideal.KairiHabaHigh = 250;
    ideal.WorstTotalFlg = true;
    run({a, a2}, kBookUnit);
    ASSERT_EQ(outFiles().size(), 1);
    const QHash<QString, QString> book = ReadBook(outFile(outFiles().value(0)));
    EXPECT_EQ(book.value(QStringLiteral("Sheet3!A1")), QStringLiteral("3"));
    // The totals take the first block, rows 1 to 5, so the trips move down to rows 6 and 11 and
    // the block count is 3 for two trips.
    EXPECT_EQ(ColumnA(book, 6, 5).mid(0, 2), (QStringList{QString::number(a), QString::number(a2)}));
    EXPECT_EQ(ideal.UnprintedCount, 2);
}

// The ideal-speed report reads its own template whatever the settings say: the truck report's
// template copied over it (and saved again by a spreadsheet program, which drops the definition)
// is refused naming the file and the report it belongs to, and nothing is written. Saved again
// with a title of the office's own, the two cannot be told apart: the title alone does not make
// it the ideal-speed template.
TEST_F(BatchTest, IdealReportRefusesTheTruckTemplateInItsPlace)
{
    const qint32 a = storeTrip(201, 2, 1);
    TheReportRun().IdealSpeedReport.IdealSpeedReportMode = true;
    const QString own = QDir(program()).filePath(QStringLiteral("日報_GPS_IDEAL.xlsx"));
    const QString truck = QStringLiteral("「日報_GPS_IDEAL.xlsx」は日報_GPSのテンプレートで、日報_GPS_IDEALのテンプレートではありません。");
    // A title decides how the copy is changed, so `resaved` only matters where the title is empty:
    // the first case uses the plain copy, the second saves it again unchanged, the third writes a
    // title into A1.
    const struct {
        bool resaved;
        QString title;
        QString message;
    } cases[] = {
        {false, {}, truck},
        {true, {}, truck},
        {true, QStringLiteral("株式会社テスト運送 運転日報"),
         QStringLiteral("「日報_GPS_IDEAL.xlsx」に日報の定義がなく、題名（Sheet1 の A1）が「運転日報（理想速度）」でも"
                        "「運転日報」でもないため、日報_GPS_IDEALと日報_GPSのどちらのテンプレートかわかりません。")},
    };
    for (const auto& c : cases) {
        // QFile::copy() does not overwrite an existing file, so the one in place has to go first.
        // Each case thereby starts from a fresh copy of the truck template, not from the one
        // edited before.
        ASSERT_TRUE(QFile::remove(own));
        ASSERT_TRUE(QFile::copy(QDir(program()).filePath(QStringLiteral("日報_GPS.xlsx")), own));
        QString error;
        if (!c.title.isEmpty()) {
            ASSERT_TRUE(EditWithOpenpyxl(own, QStringLiteral("Sheet1"), QStringLiteral("A1"), c.title, {}, &error))
                << error.toStdString();
        } else if (c.resaved) {
            ASSERT_TRUE(ResaveWithOpenpyxl(own, {}, &error)) << error.toStdString();
        }
        ScopedDialogService dialogs;
        run({a}, kBookUnit);
        ASSERT_EQ(dialogs->messages().size(), 1) << c.resaved;
        EXPECT_TRUE(dialogs->messages()[0].contains(c.message)) << dialogs->messages()[0].toStdString();
        EXPECT_TRUE(outFiles().isEmpty()) << c.resaved;
    }
}

// A workbook of another kind, saved by another spreadsheet program, in the daily report's place
// is told as no daily-report template, naming the file, and nothing is written.
TEST_F(BatchTest, UnrelatedWorkbookAsTemplateIsNamedAsNoDailyReport)
{
    const qint32 a = storeTrip(201, 2, 1);
    const QString file = QDir(program()).filePath(QStringLiteral("日報_GPS.xlsx"));
    Workbook other;
    // The only sheet is neither named like a report sheet nor holds a report title, so nothing in
    // the workbook points to a daily report.
    other.addSheet(QStringLiteral("集計")).setValue(1, 1, QStringLiteral("売上"));
    QString error;
    ASSERT_TRUE(other.save(file, &error)) << error.toStdString();
    ASSERT_TRUE(ResaveWithOpenpyxl(file, {}, &error)) << error.toStdString();
    ScopedDialogService dialogs;
    run({a}, kBookUnit);
    ASSERT_EQ(dialogs->messages().size(), 1);
    EXPECT_TRUE(dialogs->messages()[0].contains(QStringLiteral("「日報_GPS.xlsx」は日報のテンプレートではありません。")))
        << dialogs->messages()[0].toStdString();
    EXPECT_TRUE(outFiles().isEmpty());
}

TEST_F(BatchTest, FailuresEndOrSkipTheOutput)
{
    // The same driver with two vehicles: one group for the sheet-unit outputs, which use the first
    // trip alone, and two files for the ideal-speed variant at the end.
    const qint32 a = storeTrip(201, 2, 1), b = storeTrip(201, 3, 2);
    // Sheet unit: the workbook cannot be saved where its copy was.
    {
        ScopedDialogService dialogs;
        const QString copy = outFile(QStringLiteral("運転レポート.xlsx"));
        run({a}, kSheetUnit, [&](const QString& text) {
            // By the time this status comes the copy of the template has been made. It is swapped
            // for a folder with something in it, which the final save cannot replace, so the
            // failure comes late and not at the copying.
            if (text == QStringLiteral("運転日報出力中..")) {
                QFile::remove(copy);
                QDir().mkpath(copy + QStringLiteral("/blocked"));
            }
        });
        ASSERT_EQ(dialogs->entries.size(), 1);
        EXPECT_EQ(dialogs->entries[0].icon, DialogIcon::Critical);
        EXPECT_EQ(dialogs->entries[0].title, QStringLiteral("印刷エラー"));
        EXPECT_TRUE(dialogs->entries[0].text.startsWith(QStringLiteral("Excel出力時にエラーが発生しました。\n")));
        EXPECT_EQ(statusSeen_.back(), QString());
        EXPECT_TRUE(graphFiles().isEmpty());
        // The next block makes a folder of this name itself, and QDir::mkdir() returns false if
        // one is still there.
        QDir(copy).removeRecursively();
    }
    // Sheet unit: no copy of the template at all.
    {
        ScopedDialogService dialogs;
        ASSERT_TRUE(QDir(out()).mkdir(QStringLiteral("運転レポート.xlsx")));
        run({a}, kSheetUnit);
        ASSERT_EQ(dialogs->entries.size(), 1);
        EXPECT_EQ(dialogs->entries[0].title, QStringLiteral("日報コピーエラー"));
        EXPECT_EQ(dialogs->entries[0].text, QStringLiteral("日報テンプレートを作成できません。"));
        // The output ends before it sets a maximum, so the value is still the 0 that run() put
        // there.
        EXPECT_EQ(maxSeen_, 0);
        QDir(outFile(QStringLiteral("運転レポート.xlsx"))).removeRecursively();
    }
    // Ideal-speed variant: a copy that cannot be written is asked about; Cancel goes on.
    {
        IdealSpeedReportSettings& ideal = TheReportRun().IdealSpeedReport;
        ideal.IdealSpeedReportMode = true;
        ideal.GraphChoice = 1;
        const QString blocked = kIchiro + u'_' + kReg1 + u'_' + QDate::currentDate().toString(QStringLiteral("yyyyMMdd")) +
                                QStringLiteral("_運行日報.xlsx");
        // The name for the first vehicle is taken by a folder that is not empty, so even after the
        // answer to replace it the file cannot be written.
        ASSERT_TRUE(QDir(out()).mkpath(blocked + QStringLiteral("/blocked")));
        ScopedDialogService dialogs;
        dialogs->yesNoAnswers = {true};              // replace it
        dialogs->retryCancelAnswers = {true, false};  // retry once, then give up
        run({a, b}, kBookUnit);
        // The overwrite question comes first, then the failed write is asked about twice: Retry
        // meets the same folder again and Cancel gives up this file.
        ASSERT_EQ(dialogs->entries.size(), 3);
        EXPECT_EQ(dialogs->entries[1].kind, QStringLiteral("retrycancel"));
        EXPECT_EQ(dialogs->entries[1].icon, DialogIcon::Critical);
        EXPECT_TRUE(dialogs->entries[1].text.startsWith(QStringLiteral("ファイル「%1」が\n開かれていますので、出力できません。").arg(blocked)));
        EXPECT_EQ(dialogs->entries[2].kind, QStringLiteral("retrycancel"));
        // The one file is the second vehicle's, so Cancel ended a single file and not the whole
        // output. The steps are again one for each of the two files plus one.
        EXPECT_EQ(outFiles().size(), 1);
        EXPECT_EQ(steps_, 3);
        ideal = IdealSpeedReportSettings{};
    }
    (void)b;
}

} // namespace
