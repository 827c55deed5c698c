// The per-driver trip list against a real database: grouping, head and total lines, the end
// mark, both wave-index modes, the period bounds, the driver filter, shared trips, deleted
// presses and driver links, the progress, the printed sheet, and the failures (no rows, no
// template, a failing query). The saved workbook is read back with openpyxl.
#include "reports/DriverGroupList.h"
#include "reports/DriverTripList.h"
#include "reports/lists/FuelList.h"

#include "core/DbConnection.h"
#include "coregui/ScriptedDialogService.h"
#include "coregui/ReportTemplates.h"
#include "core/SettingsStore.h"
#include "coregui/WorkbookPresenter.h"
#include "core/clsAlarmLong.h"
#include "fixtures/OfficeWorkbook.h"
#include "fixtures/ResavedWorkbook.h"
#include "platformgui/SheetPainter.h"
#include "support/TestDb.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <array>
#include <gtest/gtest.h>

using namespace mdlPrintJyomuList;

namespace {

QDateTime At(const char* text)
{
    return QDateTime::fromString(QString::fromLatin1(text), Qt::ISODate);
}

struct Trip {
    qint32 id;
    const char* start;
    std::initializer_list<int> drivers;
    double distance;
    std::array<double, 4> loss;
    std::array<double, 4> dist;
    int acc = 0, dec = 0;
};

// Rows first..last of a sheet as openpyxl reads them: "A|B|…|F", numbers to four places.
QStringList OpenpyxlRows(const QString& path, const QString& sheet, int first, int last)
{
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
                            "  return str(v)\n"
                            "for r in range(int(sys.argv[3]),int(sys.argv[4])+1):\n"
                            "  print('|'.join(f(ws.cell(r,c).value) for c in range(1,7)).rstrip('|'))\n"),
             path, sheet, QString::number(first), QString::number(last)});
    p.waitForFinished(60000);
    const QString out = QString::fromUtf8(p.readAllStandardOutput());
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    QStringList lines = out.split(u'\n');
    if (!lines.isEmpty() && lines.back().isEmpty())
        lines.removeLast();
    return lines;
}

QString PdfText(const QString& path)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {path, QStringLiteral("-")});
    p.waitForFinished(60000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

class DriverTripListTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ZZ_REQUIRE_TEST_DB(testDb_);
        ASSERT_TRUE(TheDb().open(testDb_.connectionString(), DbEngine::PostgreSql)) << TheDb().lastError().toStdString();
        SetProgramFolder(program_.path());
        QString error;
        ASSERT_TRUE(DriverTripListTemplate()->save(program_.filePath(QStringLiteral("乗務員別運行一覧表.xlsx")), &error))
            << error.toStdString();
        files_ = new FilePresenter(out_.path());
        SetWorkbookPresenter(std::unique_ptr<WorkbookPresenter>(files_));
        QObject::connect(&max_, &clsAlarmLong::InputValue, [this](qint32 v) { maximum_ = v; });
        QObject::connect(&step_, &clsAlarmLong::InputValue, [this](qint32 v) { steps_ += v; });

        exec("INSERT INTO Trucks (ID, TruckNo) VALUES (1, 1)");
        exec("INSERT INTO Drivers (ID, Name, BelongID) VALUES (1, '一郎', 10), (2, '二郎', 20), (3, '三郎', 10), (4, '四郎', 10)");
        condition_.FromDate = At("2010-03-25T00:00:00");
        condition_.ToDate = At("2010-04-05T23:59:59");
    }
    void TearDown() override
    {
        SetWorkbookPresenter(nullptr);
        SetProgramFolder(QString());
        TheDb().close();
    }
    void exec(const QString& sql, const QVariantList& params = {})
    {
        ASSERT_TRUE(TheDb().execute(sql, params)) << TheDb().lastError().toStdString() << "\n" << sql.toStdString();
    }
    void trip(const Trip& t)
    {
        exec("INSERT INTO General (ID, TruckID, StartTime, Distance, Acceleration, Deceleration, EnergyLoss20, EnergyLoss40,"
             " EnergyLoss60, EnergyLoss80, Dist20, Dist40, Dist60, Dist80) VALUES (?,1,?,?,?,?,?,?,?,?,?,?,?,?)",
             {t.id, At(t.start), t.distance, t.acc, t.dec, t.loss[0], t.loss[1], t.loss[2], t.loss[3], t.dist[0],
              t.dist[1], t.dist[2], t.dist[3]});
        for (int d : t.drivers)
            exec("INSERT INTO DriversOfOp (GeneralID, DriverID) VALUES (?, ?)", {t.id, d});
    }
    void presses(qint32 general, int eventNo, int count, int deleted = 0)
    {
        for (int i = 0; i < count; ++i)
            exec("INSERT INTO EventLog (GeneralID, EventNo, SeqNo, REC_DelFlag) VALUES (?, ?, ?, ?)",
                 {general, eventNo, i, deleted});
    }
    // Three drivers with 2, 1 and 3 trips in the period (one trip shared by drivers 1 and 3),
    // and trips just outside it or linked through a deleted row.
    void threeDrivers()
    {
        trip({101, "2010-03-25T00:00:00", {1}, 120, {10, 0, 0, 0}, {100, 0, 0, 0}, 1, 2});   // 0.1
        trip({102, "2010-04-02T08:00:00", {1, 3}, 310, {0, 60, 0, 0}, {0, 300, 0, 0}, 3, 0}); // 0.2
        trip({103, "2010-04-01T09:00:00", {2}, 50, {-1, 7, 0, 0}, {50, 0, 0, 0}});          // no valid band
        trip({104, "2010-03-30T07:00:00", {3}, 55, {0, 0, 5, 0}, {0, 0, 50, 0}, 1, 1});      // 0.1
        trip({105, "2010-04-05T23:59:59", {3}, 8, {0, 0, 0, 0}, {0, 0, 0, 0}});             // not rated
        trip({106, "2010-04-06T00:00:00", {4}, 10, {1, 0, 0, 0}, {10, 0, 0, 0}});
        trip({107, "2010-03-24T23:59:59", {2}, 10, {1, 0, 0, 0}, {10, 0, 0, 0}});
        trip({108, "2010-04-03T10:00:00", {}, 10, {1, 0, 0, 0}, {10, 0, 0, 0}});
        exec("INSERT INTO DriversOfOp (GeneralID, DriverID, Rec_DelFlag) VALUES (108, 2, 1)");
        presses(101, 51, 2);
        presses(101, 51, 1, 1);   // deleted: not counted
        presses(101, 52, 1);      // another event
        presses(102, 51, 1);
    }
    QString run()
    {
        PrintDriverTripList(condition_, &max_, &step_);
        return files_->Workbooks.isEmpty() ? QString() : files_->Workbooks.back();
    }

    TestDb testDb_;
    QTemporaryDir program_, out_;
    FilePresenter* files_ = nullptr;
    ScopedDialogService dialogs_;
    BatchCondition condition_;
    clsAlarmLong max_, step_;
    qint32 maximum_ = 0, steps_ = 0;
};

} // namespace

TEST_F(DriverTripListTest, GroupsTripsPerDriverWithTotalsAndTheEndMark)
{
    threeDrivers();
    const QString path = run();
    ASSERT_FALSE(path.isEmpty()) << dialogs_->messages().join(u'\n').toStdString();
    EXPECT_TRUE(dialogs_->entries.isEmpty());
    EXPECT_EQ(files_->SheetNames.back(), QStringList{QStringLiteral("PrintSheet")});
    // Six rows read, six trip lines written.
    EXPECT_EQ(maximum_, 12);
    EXPECT_EQ(steps_, 12);

    const QStringList rows = OpenpyxlRows(path, QStringLiteral("DataSheet"), 1, 24);
    EXPECT_EQ(rows.value(0), QStringLiteral("PrintSheet,DataSheet"));
    const QStringList expected{
        QString(),   // B1 emptied after the activation pass
        QStringLiteral("２０１０年　４月度"),
        QStringLiteral("乗務員別運行一覧表"),
        QString(), QString(), QString(), QString(), QString(), QString(),
        QStringLiteral("日付／乗務員|走行距離|急加速|急減速|波状指数|ボタン"),
        QStringLiteral("一郎|2"),
        QStringLiteral("2010/03/25|120|1|2|0.1|2"),
        QStringLiteral("2010/04/02|310|3|0|0.2|1"),
        QStringLiteral("|430|4|2|0.175|3"),
        QStringLiteral("二郎|1"),
        QStringLiteral("2010/04/01|50|0|0|0|0"),
        QStringLiteral("|50|0|0|0|0"),
        QStringLiteral("三郎|3"),
        QStringLiteral("2010/03/30|55|1|1|0.1|0"),
        QStringLiteral("2010/04/02|310|3|0|0.2|1"),   // the shared trip, whole
        QStringLiteral("2010/04/05|8|0|0|0|0"),
        QStringLiteral("|373|4|1|0.1857|1"),          // (5 + 60) / (50 + 300)
        QStringLiteral("|0"),                         // end mark
        QString()};
    EXPECT_EQ(rows.mid(1), expected);

    // The printed sheet: headings from the list, lines laid out by the template.
    const QStringList printed = OpenpyxlRows(path, QStringLiteral("PrintSheet"), 1, 18);
    EXPECT_EQ(printed.value(1), QStringLiteral("２０１０年　４月度|乗務員別運行一覧表"));
    EXPECT_EQ(printed.value(4), QStringLiteral("一郎|2件"));
    EXPECT_EQ(printed.value(7), QStringLiteral("合計|430|4|2|0.175|3"));
    EXPECT_EQ(printed.value(15), QStringLiteral("合計|373|4|1|0.1857|1"));
    EXPECT_EQ(printed.value(16), QString());   // the end mark is not printed
    // The PDF's text may name some ideographs by their radical forms: compare compatibility forms.
    const QString text = PdfText(files_->Pdfs.back()).normalized(QString::NormalizationForm_KC);
    for (const char* t : {"乗務員別運行一覧表", "２０１０年　４月度", "三郎", "2010/04/05", "0.175", "合計"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(t).normalized(QString::NormalizationForm_KC))) << t;
}

TEST_F(DriverTripListTest, MeanWaveIndexCountsRatedTripsOnly)
{
    threeDrivers();
    condition_.WaveKind = 1;
    QString error;
    const auto book = Workbook::open(run(), &error);
    ASSERT_TRUE(book) << error.toStdString();
    const Worksheet& data = book->sheet(QStringLiteral("DataSheet"));
    EXPECT_NEAR(data.value(14, 5).toDouble(), 0.15, 1e-6);   // mean of 0.1 and 0.2
    EXPECT_EQ(data.value(17, 5).toDouble(), 0.0);             // no rated trip
    EXPECT_NEAR(data.value(22, 5).toDouble(), 0.15, 1e-6);   // the unrated trip left out
}

TEST_F(DriverTripListTest, OneDriverOnly)
{
    threeDrivers();
    condition_.DriverID = 3;
    QString error;
    const auto book = Workbook::open(run(), &error);
    ASSERT_TRUE(book) << error.toStdString();
    const Worksheet& data = book->sheet(QStringLiteral("DataSheet"));
    EXPECT_EQ(data.value(11, 1).toString(), QStringLiteral("三郎"));
    EXPECT_EQ(data.value(15, 3).toDouble(), 4.0);
    EXPECT_FALSE(data.value(16, 1).isValid());
    EXPECT_EQ(data.value(16, 2).toDouble(), 0.0);
    EXPECT_FALSE(data.value(17, 2).isValid());
    EXPECT_EQ(maximum_, 6);
    EXPECT_EQ(steps_, 6);
}

TEST_F(DriverTripListTest, NoTripsInThePeriodShowsTheMessageAndNoWorkbook)
{
    trip({106, "2010-04-06T00:00:00", {1}, 10, {1, 0, 0, 0}, {10, 0, 0, 0}});
    run();
    EXPECT_TRUE(files_->Workbooks.isEmpty());
    ASSERT_EQ(dialogs_->entries.size(), 1);
    EXPECT_EQ(dialogs_->entries[0].title, QStringLiteral("No Data"));
    EXPECT_EQ(dialogs_->entries[0].icon, DialogIcon::Information);
    EXPECT_EQ(dialogs_->entries[0].text, QStringLiteral("運行データがありません。"));
    EXPECT_EQ(steps_, 0);
}

TEST_F(DriverTripListTest, FailuresAreReportedAndShowNothing)
{
    threeDrivers();
    // No template in the program folder.
    QFile::remove(program_.filePath(QStringLiteral("乗務員別運行一覧表.xlsx")));
    run();
    EXPECT_TRUE(files_->Workbooks.isEmpty());
    ASSERT_EQ(dialogs_->messages().size(), 1);
    EXPECT_TRUE(dialogs_->messages()[0].startsWith(QStringLiteral("エクセルを開く際に、エラーが発生しました\n")));
    EXPECT_TRUE(dialogs_->messages()[0].contains(QStringLiteral("乗務員別運行一覧表.xls")));

    // A query the database refuses.
    exec("DROP TABLE EventLog");
    std::vector<WaveTripRow> rows(3);
    EXPECT_FALSE(ReadGeneral(GetTripListSql(condition_), rows, &max_, &step_));
    EXPECT_TRUE(rows.empty());
    ASSERT_EQ(dialogs_->messages().size(), 2);
    EXPECT_TRUE(dialogs_->messages()[1].startsWith(QStringLiteral("ReadGeneral でエラーが発生しました\n")));
}

// A template saved again by another spreadsheet program has lost its definition: the list still
// lays out its lines, as from the program's own file. A file that lacks a sheet of the list, or
// is no workbook, is refused with a message that names what is missing, and nothing is shown.
TEST_F(DriverTripListTest, ResavedTemplatePrintsTheSameLinesOrSaysWhatIsMissing)
{
    threeDrivers();
    const QString file = program_.filePath(QStringLiteral("乗務員別運行一覧表.xlsx"));
    const QString own = run();
    ASSERT_FALSE(own.isEmpty()) << dialogs_->messages().join(u'\n').toStdString();
    const QStringList printed = OpenpyxlRows(own, QStringLiteral("PrintSheet"), 1, 18);
    ASSERT_EQ(printed.value(4), QStringLiteral("一郎|2件"));

    QString error;
    ASSERT_TRUE(ResaveWithOpenpyxl(file, {}, &error)) << error.toStdString();
    ASSERT_TRUE(Workbook::open(file)->definition().isEmpty()) << "the other program keeps the definition";
    const QString resaved = run();
    ASSERT_NE(resaved, own) << dialogs_->messages().join(u'\n').toStdString();
    EXPECT_EQ(OpenpyxlRows(resaved, QStringLiteral("PrintSheet"), 1, 18), printed);
    EXPECT_TRUE(dialogs_->entries.isEmpty());

    const qsizetype shown = files_->Workbooks.size();
    ASSERT_TRUE(ResaveWithOpenpyxl(file, {QStringLiteral("DataSheet")}, &error)) << error.toStdString();
    run();
    QFile other(file);
    ASSERT_TRUE(other.open(QIODevice::WriteOnly | QIODevice::Truncate));
    other.write("not a workbook");
    other.close();
    run();
    EXPECT_EQ(files_->Workbooks.size(), shown);
    ASSERT_EQ(dialogs_->messages().size(), 2);
    EXPECT_EQ(dialogs_->messages()[0],
              QStringLiteral("エクセルを開く際に、エラーが発生しました\n"
                             "「乗務員別運行一覧表.xlsx」は乗務員別運行一覧表のテンプレートではありません。"
                             "テンプレートの定義も、シート「DataSheet」もありません。"));
    EXPECT_TRUE(dialogs_->messages()[1].endsWith(QStringLiteral("ワークブック（.xlsx）の形式ではありません。途中で切れているか、別の形式のファイルです。")))
        << dialogs_->messages()[1].toStdString();
}

// An office merge in the template over cells the list writes (two columns of its first line)
// is not carried into the report: the line prints whole, in the workbook and on the page. One
// over a row the list leaves alone is kept.
TEST_F(DriverTripListTest, OfficeMergeOverTheLinesIsNotCarriedOneBesideThemIs)
{
    threeDrivers();
    const QString file = program_.filePath(QStringLiteral("乗務員別運行一覧表.xlsx"));
    const struct {
        const char* merge;
        bool kept;
    } cases[] = {{"B5:C5", false}, {"A5:A6", false}, {"A2:F2", true}};
    for (const auto& c : cases) {
        QString error;
        ASSERT_TRUE(DriverTripListTemplate()->save(file, &error)) << error.toStdString();
        ASSERT_TRUE(EditWithOpenpyxl(file, QStringLiteral("PrintSheet"), QStringLiteral("A2"), QStringLiteral("株式会社テスト運送"),
                                     QString::fromLatin1(c.merge), &error))
            << error.toStdString();
        const QString path = run();
        ASSERT_FALSE(path.isEmpty()) << dialogs_->messages().join(u'\n').toStdString();
        const QStringList lines = OpenpyxlRows(path, QStringLiteral("PrintSheet"), 5, 6);
        EXPECT_EQ(lines.value(1), QStringLiteral("2010/03/25|120|1|2|0.1|2")) << c.merge;
        EXPECT_EQ(lines.value(2), QStringLiteral("2010/04/02|310|3|0|0.2|1")) << c.merge;
        const auto saved = Workbook::open(path, &error);
        ASSERT_TRUE(saved) << error.toStdString();
        EXPECT_EQ(saved->sheet(QStringLiteral("PrintSheet")).mergedRanges().contains(ParseRange(QString::fromLatin1(c.merge))),
                  c.kept)
            << c.merge;
        QProcess p;
        p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), files_->Pdfs.back(), QStringLiteral("-")});
        p.waitForFinished(60000);
        const QString page = QString::fromUtf8(p.readAllStandardOutput());
        static const QRegularExpression line(QStringLiteral("2010/03/25\\s+120\\S*\\s+1\\s+2\\s+0\\.1\\d*\\s+2"));
        EXPECT_TRUE(page.contains(line)) << c.merge << "\n" << page.toStdString();
    }
}

// The same merges made in the office's own spreadsheet program (LibreOffice Calc), which writes the
// first cell's format into every cell a merge covers: the company name's block A2:F2 stays merged
// and the name prints centred and whole; the block over the first line is still not carried.
TEST_F(DriverTripListTest, MergesSavedByTheOfficesProgramAreJudgedByWhatTheyCover)
{
    threeDrivers();
    const QString file = program_.filePath(QStringLiteral("乗務員別運行一覧表.xlsx"));
    const QString company = QStringLiteral("株式会社サンプル運輸 東京第二営業所");
    QString error;
    ASSERT_TRUE(DriverTripListTemplate()->save(file, &error)) << error.toStdString();
    ASSERT_TRUE(EditWithLibreOffice(file,
                                    QStringLiteral("sh = sheet('PrintSheet')\n"
                                                   "put(sh, 'A2', '%1')\n"
                                                   "merge(sh, 'A2:F2')\n"
                                                   "merge(sh, 'B5:C5', centred=False)\n")
                                        .arg(company),
                                    &error))
        << error.toStdString();
    const QString path = run();
    ASSERT_FALSE(path.isEmpty()) << dialogs_->messages().join(u'\n').toStdString();
    const QStringList lines = OpenpyxlRows(path, QStringLiteral("PrintSheet"), 5, 6);
    EXPECT_EQ(lines.value(1), QStringLiteral("2010/03/25|120|1|2|0.1|2"));
    const auto saved = Workbook::open(path, &error);
    ASSERT_TRUE(saved) << error.toStdString();
    const Worksheet& print = saved->sheet(QStringLiteral("PrintSheet"));
    EXPECT_TRUE(print.mergedRanges().contains(ParseRange(QStringLiteral("A2:F2"))));
    EXPECT_FALSE(print.mergedRanges().contains(ParseRange(QStringLiteral("B5:C5"))));
    const SheetPainter::CellText name = SheetPainter(print).cellText(2, 1);
    EXPECT_EQ(name.Lines, 1);
    EXPECT_GE(name.Text.left(), name.Area.left());
    EXPECT_LE(name.Text.right(), name.Area.right());
    EXPECT_NEAR(name.Text.center().x(), name.Area.center().x(), 1.0);
    const QString page = PdfText(files_->Pdfs.back()).normalized(QString::NormalizationForm_KC);
    EXPECT_TRUE(page.contains(company)) << page.toStdString();
}

// Another list's template under this list's name is refused, naming both, whether it keeps its
// definition or another spreadsheet program dropped it; nothing is shown.
TEST_F(DriverTripListTest, AnotherListsTemplateIsRefusedNamingBoth)
{
    threeDrivers();
    RegisterFuelListTemplates();
    const QString file = program_.filePath(QStringLiteral("乗務員別運行一覧表.xlsx"));
    QString error;
    ASSERT_TRUE(mdlPrintFuelList::FuelListTemplate()->save(file, &error)) << error.toStdString();
    run();
    ASSERT_TRUE(ResaveWithOpenpyxl(file, {}, &error)) << error.toStdString();
    run();
    EXPECT_TRUE(files_->Workbooks.isEmpty());
    const QString refused = QStringLiteral("エクセルを開く際に、エラーが発生しました\n"
                                           "「乗務員別運行一覧表.xlsx」は燃料集計表のテンプレートで、乗務員別運行一覧表のテンプレートではありません。");
    EXPECT_EQ(dialogs_->messages(), (QStringList{refused, refused}));

    // A workbook with the list's sheets but none of its captions is no trip list either.
    Workbook bare;
    bare.addSheet(QStringLiteral("PrintSheet"));
    bare.addSheet(QStringLiteral("DataSheet")).setValue(10, 1, QStringLiteral("日付"));
    ASSERT_TRUE(bare.save(file, &error)) << error.toStdString();
    ASSERT_TRUE(ResaveWithOpenpyxl(file, {}, &error)) << error.toStdString();
    dialogs_->entries.clear();
    run();
    EXPECT_TRUE(files_->Workbooks.isEmpty());
    ASSERT_EQ(dialogs_->messages().size(), 1);
    EXPECT_TRUE(dialogs_->messages()[0].endsWith(
        QStringLiteral("は乗務員別運行一覧表のテンプレートではありません。テンプレートの定義も、PrintSheet の見出し（A3「乗務員／運行日」・"
                       "B3「走行距離(km)」・C3「急加速(回)」・D3「急減速(回)」・E3「波状指数」・F3「ボタン(回)」）、DataSheet の見出し（A10「日付／乗務員」・"
                       "B10「走行距離」・C10「急加速」・D10「急減速」・E10「波状指数」・F10「ボタン」）もありません。")))
        << dialogs_->messages()[0].toStdString();
}

// An old-format ".xls" left beside the ".xlsx" of the same name gives way to the workbook that
// opens; alone, it is named for what it is, with what to do about it.
TEST_F(DriverTripListTest, OldFormatXlsBesideTheXlsxGivesWay)
{
    threeDrivers();
    QFile xls(program_.filePath(QStringLiteral("乗務員別運行一覧表.xls")));
    ASSERT_TRUE(xls.open(QIODevice::WriteOnly));
    xls.write(QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + QByteArray(504, '\0'));
    xls.close();
    EXPECT_FALSE(run().isEmpty());
    EXPECT_TRUE(dialogs_->messages().isEmpty()) << dialogs_->messages().join(u'\n').toStdString();

    ASSERT_TRUE(QFile::remove(program_.filePath(QStringLiteral("乗務員別運行一覧表.xlsx"))));
    run();
    EXPECT_EQ(files_->Workbooks.size(), 1);
    ASSERT_EQ(dialogs_->messages().size(), 1);
    EXPECT_TRUE(dialogs_->messages()[0].endsWith(QStringLiteral("乗務員別運行一覧表.xls は Excel 97-2003 形式（.xls）のブックで、読めません。"
                                                                "表計算ソフトで Excel ブック（.xlsx）として保存し直してください。")))
        << dialogs_->messages()[0].toStdString();
}

TEST(DriverTripListRules, BandRuleAndWaveIndex)
{
    struct Case {
        std::array<float, 4> loss, dist;
        float total, distTotal, wave;
    } cases[] = {
        {{10, 0, 0, 0}, {100, 0, 0, 0}, 10, 100, 0.1f},
        {{1, 2, 3, 4}, {10, 10, 10, 10}, 10, 40, 0.25f},
        {{-1, 2, 0, 4}, {10, 0, 10, 10}, 4, 20, 0.2f},   // negative loss, no distance: left out
        {{5, 5, 5, 5}, {0, -1, 0, 0}, 0, 0, 0.0f},       // no valid band: not rated
    };
    for (const Case& c : cases) {
        WaveTripRow r;
        r.EnergyLoss20 = c.loss[0], r.EnergyLoss40 = c.loss[1], r.EnergyLoss60 = c.loss[2], r.EnergyLoss80 = c.loss[3];
        r.Dist20 = c.dist[0], r.Dist40 = c.dist[1], r.Dist60 = c.dist[2], r.Dist80 = c.dist[3];
        r.EnergyLossTotal = 99;   // recomputed, not added to
        ApplyBandRule(r);
        EXPECT_FLOAT_EQ(r.EnergyLossTotal, c.total);
        EXPECT_FLOAT_EQ(r.DistTotal, c.distTotal);
        EXPECT_FLOAT_EQ(ListReport::WaveIndex(r.EnergyLossTotal, r.DistTotal), c.wave);
    }
    EXPECT_EQ(ListReport::MonthHeading(At("2010-04-05T23:59:59")), QStringLiteral("２０１０年　４月度"));
    EXPECT_EQ(ListReport::MonthHeading(At("2026-12-31T23:59:59")), QStringLiteral("２０２６年　１２月度"));
}

TEST(DriverTripListRules, TemplateIsRegisteredUnderItsListName)
{
    RegisterListReportTemplates();
    EXPECT_TRUE(BuildReportTemplate(QStringLiteral("乗務員別運行一覧表.xlsx")));
    const auto book = BuildReportTemplate(QStringLiteral("乗務員別運行一覧表.xls"));
    ASSERT_TRUE(book);
    EXPECT_EQ(book->definition(), QStringLiteral("乗務員別運行一覧表"));
    ASSERT_EQ(book->count(), 2);
    EXPECT_EQ(book->sheet(1).name(), QStringLiteral("PrintSheet"));
    EXPECT_EQ(book->sheet(2).name(), QStringLiteral("DataSheet"));
}
