// The wave-index ranking: the order and competition ranks, the belong means, the workbook read
// back by openpyxl (nine belongs, the organisation's third level, the dialog's switches, a
// missing template), and whole runs on a real database for a month and for a day range, with
// the trace file and the progress steps.
#include "core/DbConnection.h"
#include "coregui/ScriptedDialogService.h"
#include "coregui/ReportTemplates.h"
#include "core/SettingsStore.h"
#include "coregui/WorkbookPresenter.h"
#include "core/clsAlarmLong.h"
#include "evaluation/PointRankingTemplate.h"
#include "evaluation/WaveRankingOrder.h"
#include "evaluation/WaveRankingRun.h"
#include "evaluation/WaveRankingSheet.h"
#include "evaluation/WaveRankingWorkbook.h"
#include "platform/Cp932.h"
#include "fixtures/OfficeWorkbook.h"
#include "fixtures/ResavedWorkbook.h"
#include "support/PrintedPage.h"
#include "support/TestDb.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>

using namespace WaveRanking;

namespace {

QDateTime At(const char* text)
{
    return QDateTime::fromString(QString::fromLatin1(text), Qt::ISODate);
}

WaveRankRow DriverRow(qint32 id, qint32 belong, float wave, float prev = -1)
{
    WaveRankRow r;
    r.Kind = 1;
    r.DriverID = id;
    r.DriverName = QStringLiteral("乗務員%1").arg(id);
    r.BelongID = belong;
    r.BelongName = QStringLiteral("営業所%1").arg(belong);
    r.PrevWave = prev;
    r.Bands[0].WaveIndex = wave;
    r.Bands[0].Rank = 3;
    r.TripCount = 4;
    r.Distance = 1000;
    r.Acceleration = 2;
    r.Deceleration = 5;
    for (int k = 1; k < 5; ++k) {
        r.Bands[k].Distance = 250;
        r.Bands[k].Rank = k - 1;
    }
    return r;
}

WaveRankRow BelongRow(qint32 id, float wave, qint32 kind = 1)
{
    WaveRankRow r;
    r.Kind = kind;
    r.DriverID = -1;
    r.BelongID = id;
    r.BelongName = QStringLiteral("営業所%1").arg(id);
    r.Bands[0].WaveIndex = wave;
    return r;
}

// The rows as the passes leave them, from element 1.
QVector<WaveRankRow> Rows(std::initializer_list<WaveRankRow> list)
{
    QVector<WaveRankRow> rows(1);
    for (const WaveRankRow& r : list)
        rows.append(r);
    return rows;
}

// Every cell of both sheets as openpyxl reads it: [type, value, fill rgb, bottom border style].
QJsonObject ReadBook(const QString& path)
{
    QProcess p;
    const QString python = QFile::exists(QStringLiteral("/usr/bin/python3")) ? QStringLiteral("/usr/bin/python3")
                                                                               : QStringLiteral("python3");
    p.start(python, {QStringLiteral("-c"), QStringLiteral(R"(
import json, sys, openpyxl
wb = openpyxl.load_workbook(sys.argv[1])
out = {"sheets": wb.sheetnames}
for ws in wb.worksheets:
    cells = {}
    for row in ws.iter_rows():
        for c in row:
            fill = c.fill.fgColor.rgb if c.fill is not None and c.fill.fill_type == "solid" else None
            bottom = c.border.bottom.style if c.border is not None and c.border.bottom is not None else None
            if c.value is not None or fill or bottom:
                cells[c.coordinate] = [type(c.value).__name__, c.value, fill if isinstance(fill, str) else None, bottom]
    out[ws.title] = cells
print(json.dumps(out, ensure_ascii=False))
)"),
                     path});
    EXPECT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    return QJsonDocument::fromJson(p.readAllStandardOutput()).object();
}

QJsonValue CellAt(const QJsonObject& book, const char* sheet, const char* address, int part = 1)
{
    const QJsonArray c = book.value(QLatin1String(sheet)).toObject().value(QLatin1String(address)).toArray();
    return c.isEmpty() ? QJsonValue() : c.at(part);
}

// A program folder holding the template, a presenter that saves what it is shown, and the
// desktop (HOME) in a scratch folder.
class WaveRankingBookTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir_.isValid());
        QDir(dir_.path()).mkpath(QStringLiteral("program"));
        QDir(dir_.path()).mkpath(QStringLiteral("out"));
        QDir(dir_.path()).mkpath(QStringLiteral("home/Desktop"));
        oldProgram_ = ProgramFolder();
        SetProgramFolder(dir_.filePath(QStringLiteral("program")));
        RegisterWaveRankingTemplates();
        QString error;
        ASSERT_TRUE(BuildRankingSheetTemplate()->save(dir_.filePath(QStringLiteral("program/ランキングシート.xlsx")), &error))
            << error.toStdString();
        auto presenter = std::make_unique<FilePresenter>(dir_.filePath(QStringLiteral("out")));
        presenter_ = presenter.get();
        SetWorkbookPresenter(std::move(presenter));
        oldHome_ = qgetenv("HOME");
        oldXdg_ = qgetenv("XDG_CONFIG_HOME");
        qputenv("HOME", dir_.filePath(QStringLiteral("home")).toUtf8());
        qputenv("XDG_CONFIG_HOME", dir_.filePath(QStringLiteral("home/.config")).toUtf8());
        state_.Settings.TaniKyori = 100;
        for (int i = 0; i < kRankItemCount; ++i)
            state_.Settings.Thresholds.Item(i) = {0.9f, 0.7f, 0.5f, 0.3f};
        condition_.FromDate = At("2026-12-01T00:00:00");
        condition_.ToDate = At("2026-12-31T23:59:59");
    }
    void TearDown() override
    {
        SetWorkbookPresenter(nullptr);
        SetProgramFolder(oldProgram_);
        qputenv("HOME", oldHome_);
        if (oldXdg_.isEmpty())
            qunsetenv("XDG_CONFIG_HOME");
        else
            qputenv("XDG_CONFIG_HOME", oldXdg_);
    }
    // Orders the rows and writes the workbook; the saved file read back.
    QJsonObject Output(QVector<WaveRankRow> rows)
    {
        EXPECT_TRUE(GetDataRank(state_, rows));
        EXPECT_TRUE(OutputRankingWorkbook(state_, options_, condition_, rows)) << dialogs_->messages().join('|').toStdString();
        if (presenter_->Workbooks.isEmpty())
            return {};
        EXPECT_EQ(presenter_->SheetNames.last(), QStringList{QStringLiteral("PrintSheet")});
        return ReadBook(presenter_->Workbooks.last());
    }
    QString desktopLog() const { return dir_.filePath(QStringLiteral("home/Desktop/Ranking.log")); }

    QTemporaryDir dir_;
    QString oldProgram_;
    QByteArray oldHome_;
    QByteArray oldXdg_;
    FilePresenter* presenter_ = nullptr;
    ScopedDialogService dialogs_;
    WaveRankingState state_;
    BatchWaveSheetOptions options_;
    BatchCondition condition_;
};

} // namespace

TEST(WaveRankingOrderTest, CompetitionRanksByWaveIndexThenDriver)
{
    QVector<WaveRankRow> rows = Rows({DriverRow(7, 1, 0.15f), DriverRow(9, 1, 0.12f), BelongRow(1, 0.3f),
                                      DriverRow(5, 2, 0.10f), DriverRow(3, 2, 0.12f), BelongRow(2, 0.2f),
                                      BelongRow(1, 0.05f, 2)});
    WaveRankingState state;
    ASSERT_TRUE(GetDataRank(state, rows));
    struct Expect {
        int row, seq, rank;
    } const expected[] = {{4, 1, 1}, {5, 2, 2}, {2, 3, 2}, {1, 4, 4},   // drivers 5, 3, 9, 7
                          {6, 1, 1}, {3, 2, 2},                         // belongs 2, 1
                          {7, 0, 0}};                                   // previous period: unranked
    for (const Expect& e : expected) {
        EXPECT_EQ(rows[e.row].Seq, e.seq) << e.row;
        EXPECT_EQ(rows[e.row].RankPos, e.rank) << e.row;
    }
}

TEST(WaveRankingOrderTest, SortMatchesAPlainSortOnManyTies)
{
    QVector<RankKey> keys(1);
    auto* random = QRandomGenerator::global();
    for (int i = 1; i <= 500; ++i)
        keys.append({qint32(random->bounded(1, 100000)), float(random->bounded(20)) / 100, 0, 0, i});
    QVector<RankKey> expected = keys;
    std::sort(expected.begin() + 1, expected.end(), [](const RankKey& a, const RankKey& b) {
        return a.WaveIndex < b.WaveIndex || (a.WaveIndex == b.WaveIndex && a.ID < b.ID);
    });
    SortRankKeys(keys, 1, 500);
    for (int i = 1; i <= 500; ++i) {
        EXPECT_EQ(keys[i].WaveIndex, expected[i].WaveIndex) << i;
        EXPECT_EQ(keys[i].ID, expected[i].ID) << i;
    }
}

TEST(WaveRankingOrderTest, BelongSumsBecomeMeansGradesAndPreviousWave)
{
    WaveRankingState state;
    for (int i = 0; i < kRankItemCount; ++i)
        state.Settings.Thresholds.Item(i) = {0.9f, 0.7f, 0.5f, 0.3f};
    // Two members: scores 0.8 and 0.6, indices 0.1 and 0.3; band 3 never driven.
    WaveRankRow now = BelongRow(10, 0.4f);
    now.Bands[0] = {1.4f, 0.4f, 900, 2};
    now.Bands[1] = {1.9f, 0.2f, 100, 2};
    WaveRankRow before = BelongRow(10, 0.5f, 2);
    before.Bands[0] = {0.5f, 0.5f, 300, 2};
    WaveRankRow other = BelongRow(20, 0.2f);
    other.Bands[0] = {0.2f, 0.2f, 100, 1};
    QVector<WaveRankRow> rows = Rows({now, other, before});
    AverageBelongRows(state, rows);
    EXPECT_FLOAT_EQ(rows[1].Bands[0].Score, 0.7f);
    EXPECT_FLOAT_EQ(rows[1].Bands[0].WaveIndex, 0.2f);
    EXPECT_FLOAT_EQ(rows[1].Bands[0].Distance, 900);   // distances stay sums
    EXPECT_EQ(rows[1].Bands[0].Rank, 3);                // 0.7: A
    EXPECT_EQ(rows[1].Bands[1].Rank, 4);                // 0.95: Ex
    EXPECT_EQ(rows[1].Bands[3].Rank, 0);                // no member: D
    EXPECT_FLOAT_EQ(rows[1].Bands[3].Score, 0);
    EXPECT_FLOAT_EQ(rows[1].PrevWave, 0.25f);           // the previous period's mean
    EXPECT_FLOAT_EQ(rows[2].PrevWave, -1);              // no previous row
    EXPECT_EQ(rows[2].Bands[0].Rank, 0);                // 0.2 alone: below C
}

TEST(WaveRankingOrderTest, NoDriverRowSaysNoData)
{
    ScopedDialogService dialogs;
    QVector<WaveRankRow> rows = Rows({BelongRow(1, 0.1f)});
    EXPECT_FALSE(GetDataRank(WaveRankingState{}, rows));
    ASSERT_EQ(dialogs->entries.size(), 1);
    EXPECT_EQ(dialogs->entries[0].title, QStringLiteral("No Data"));
    EXPECT_EQ(dialogs->entries[0].text, QStringLiteral("データが存在しません。"));
    EXPECT_EQ(dialogs->entries[0].icon, DialogIcon::Information);
}

TEST(WaveRankingTextTest, PerDistanceAndFullWidth)
{
    struct Case {
        qint32 count, unit;
        double distance;
        const char* text;
    } const cases[] = {
        {12, 100, 1200 / 0.35, "12   [0.35]"},   // padded to nine characters
        {0, 100, 500, "0      [0]"},
        {3, 100, 0, "3      [0]"},              // no distance: 0
        {7, 1000, 0.5, "7[14000.00]"},          // longer than eight: as it is
    };
    for (const Case& c : cases)
        EXPECT_EQ(PerDistanceText(c.count, c.unit, c.distance), QString::fromUtf8(c.text)) << c.text;
    EXPECT_EQ(ToFullWidth(QStringLiteral("2026年 12月度")), QStringLiteral("２０２６年　１２月度"));
}

TEST_F(WaveRankingBookTest, NineBelongsPushTheDriverTableDown)
{
    options_.WaveZoneSafety = 12;
    options_.WaveZoneNormal = 14;
    options_.AddLine = true;
    options_.TaniKyoriDeAcc = false;
    QVector<WaveRankRow> rows(1);
    for (int b = 1; b <= 9; ++b)
        rows.append(BelongRow(b, 0.10f + b / 100.0f));
    rows[2].PrevWave = 0.2f;
    WaveRankRow fast = DriverRow(1, 1, 0.10f, 0.125f);
    fast.Acceleration = 12;
    fast.Distance = 1200 / 0.35;
    fast.Bands[4].Distance = 0;   // never above 80 km/h
    fast.Rec_DelFlag = true;
    rows.append(fast);
    rows.append(DriverRow(2, 2, 0.13f));
    rows.append(DriverRow(3, 2, 0.20f));
    const QJsonObject book = Output(rows);

    EXPECT_EQ(book.value(QLatin1String("sheets")).toVariant().toStringList(),
              (QStringList{QStringLiteral("PrintSheet"), QStringLiteral("DataSheet")}));
    EXPECT_EQ(CellAt(book, "PrintSheet", "A1").toString(), QStringLiteral("２０２６年　１２月度"));
    EXPECT_EQ(CellAt(book, "PrintSheet", "C1").toString(), QStringLiteral("波状運転指数ランキング"));
    // Belongs 1..9 in rows 5..13, the eighth and ninth in inserted rows with row 5's borders.
    for (int b = 1; b <= 9; ++b) {
        const QByteArray a = QByteArray("A") + QByteArray::number(b + 4);
        const QByteArray name = QByteArray("B") + QByteArray::number(b + 4);
        EXPECT_EQ(CellAt(book, "PrintSheet", a.constData()).toDouble(), b) << b;
        EXPECT_EQ(CellAt(book, "PrintSheet", name.constData()).toString(), QStringLiteral("営業所%1").arg(b));
    }
    EXPECT_EQ(CellAt(book, "PrintSheet", "B13", 3).toString(), QStringLiteral("thin"));
    EXPECT_NEAR(CellAt(book, "PrintSheet", "D6").toDouble(), 0.2, 1e-9);
    EXPECT_NEAR(CellAt(book, "PrintSheet", "F6").toDouble(), 0.2 - 0.12, 1e-6);
    EXPECT_EQ(CellAt(book, "PrintSheet", "D5").toString(), QStringLiteral("-"));   // no previous period
    EXPECT_EQ(CellAt(book, "PrintSheet", "A15").toString(), QStringLiteral("乗務員別"));
    EXPECT_EQ(CellAt(book, "PrintSheet", "C16").toString(), QStringLiteral("氏名"));
    EXPECT_EQ(CellAt(book, "DataSheet", "D1").toDouble(), 17);
    EXPECT_FALSE(CellAt(book, "DataSheet", "B1").isDouble());   // the fill flag is taken back

    // Drivers from row 17.
    EXPECT_EQ(CellAt(book, "PrintSheet", "C17").toString(), QStringLiteral("乗務員1"));
    EXPECT_EQ(CellAt(book, "PrintSheet", "F17").toString(), QStringLiteral("12   [0.35]"));
    EXPECT_EQ(CellAt(book, "PrintSheet", "G17").toDouble(), 5);   // deceleration without its figure
    EXPECT_NEAR(CellAt(book, "PrintSheet", "I17").toDouble(), 0.125, 1e-9);
    EXPECT_NEAR(CellAt(book, "PrintSheet", "J17").toDouble(), 0.025, 1e-6);
    EXPECT_EQ(CellAt(book, "PrintSheet", "I18").toString(), QStringLiteral("-"));
    EXPECT_EQ(CellAt(book, "PrintSheet", "C19").toString(), QStringLiteral("乗務員3"));
    EXPECT_EQ(CellAt(book, "PrintSheet", "A20"), QJsonValue());
    // Grades: the matrix and the letters; no distance above 80 km/h reads -1.
    EXPECT_EQ(CellAt(book, "DataSheet", "A13").toDouble(), 3);
    EXPECT_EQ(CellAt(book, "DataSheet", "B15").toDouble(), 3);
    EXPECT_EQ(CellAt(book, "DataSheet", "E15").toDouble(), 2);
    EXPECT_EQ(CellAt(book, "DataSheet", "F15").toDouble(), -1);
    EXPECT_EQ(CellAt(book, "DataSheet", "F16").toDouble(), 3);
    EXPECT_EQ(CellAt(book, "PrintSheet", "K17").toString(), QStringLiteral("A"));
    EXPECT_EQ(CellAt(book, "PrintSheet", "O17").toString(), QStringLiteral("-"));
    // The dialog's settings row; zones 0.10 safe, 0.13 normal, 0.20 over, a rule under each zone.
    const char* const settings[] = {"B6", "C6", "D6", "E6", "F6", "G6", "H6"};
    const double values[] = {12, 14, 1, 1, 1, 0, 100};
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(CellAt(book, "DataSheet", settings[i]).toDouble(), values[i]) << settings[i];
    const QString safe = CellAt(book, "PrintSheet", "H17", 2).toString();
    const QString normal = CellAt(book, "PrintSheet", "H18", 2).toString();
    const QString over = CellAt(book, "PrintSheet", "H19", 2).toString();
    EXPECT_FALSE(safe.isEmpty());
    EXPECT_NE(safe, normal);
    EXPECT_NE(normal, over);
    EXPECT_EQ(CellAt(book, "PrintSheet", "A17", 3).toString(), QStringLiteral("medium"));
    EXPECT_EQ(CellAt(book, "PrintSheet", "O18", 3).toString(), QStringLiteral("medium"));
    EXPECT_EQ(CellAt(book, "PrintSheet", "A19", 3).toString(), QStringLiteral("thin"));
    ASSERT_EQ(presenter_->Pdfs.size(), 1);
    EXPECT_GT(QFileInfo(presenter_->Pdfs[0]).size(), 0);
}

// The zones as the dialog states them ("0～12 未満", "12～13 未満"): an index equal to a limit
// is coloured as the zone above it (0.12 and 0.13 are stored a hair below), in the colours of
// the dialog's zone labels.
TEST_F(WaveRankingBookTest, IndexEqualToALimitTakesTheUpperZoneInTheDialogsColours)
{
    options_.WaveZoneSafety = 12;
    options_.WaveZoneNormal = 13;
    const QJsonObject book = Output(Rows({DriverRow(1, 1, 0.11f), DriverRow(2, 1, 0.12f), DriverRow(3, 1, 0.125f),
                                          DriverRow(4, 1, 0.13f)}));
    const QString cyan = QStringLiteral("FFCCFFFF"), yellow = QStringLiteral("FFFFFFCC");
    const struct {
        const char* cell;
        QString fill;
    } zones[] = {{"H15", cyan}, {"H16", yellow}, {"H17", yellow}, {"H18", QString()}};
    for (const auto& z : zones) {
        const QString fill = CellAt(book, "PrintSheet", z.cell, 2).toString();
        if (z.fill.isEmpty())
            EXPECT_FALSE(fill == cyan || fill == yellow) << z.cell << " " << fill.toStdString();
        else
            EXPECT_EQ(fill, z.fill) << z.cell;
    }
    // The rules close the zones under their last rows.
    EXPECT_EQ(CellAt(book, "PrintSheet", "A15", 3).toString(), QStringLiteral("medium"));
    EXPECT_EQ(CellAt(book, "PrintSheet", "A17", 3).toString(), QStringLiteral("medium"));
    EXPECT_EQ(CellAt(book, "PrintSheet", "A16", 3).toString(), QStringLiteral("thin"));
}

TEST_F(WaveRankingBookTest, ThirdOrganisationLevelButtonCountsAndPlainCounts)
{
    state_.Settings.OrganisationMode = true;
    state_.Settings.RankingOptPrint = true;
    state_.Settings.TaniKyori = 0;
    state_.Settings.Org.Ids = {3, 1, 2, 0};
    state_.Settings.Org.Names = {QStringLiteral("関東"), QStringLiteral("東京"), QStringLiteral("新宿"), QString()};
    WaveRankRow d = DriverRow(4, 30102, 0.1f, 0.3f);
    d.EventCount = 17;
    d.Acceleration = 12;
    const QJsonObject book = Output(Rows({BelongRow(30100, 0.1f), d}));
    EXPECT_EQ(CellAt(book, "PrintSheet", "C1").toString(), QStringLiteral("波状運転指数ランキング （関東-東京-新宿）"));
    for (const char* a : {"A3", "B3", "C4", "A5", "B5", "C5", "F6"})
        EXPECT_EQ(CellAt(book, "PrintSheet", a), QJsonValue()) << a;
    EXPECT_EQ(CellAt(book, "PrintSheet", "A5", 3), QJsonValue());   // no borders left
    EXPECT_EQ(CellAt(book, "DataSheet", "D1").toDouble(), 15);
    EXPECT_EQ(CellAt(book, "PrintSheet", "F15").toDouble(), 12);   // TaniKyori 0: the plain count
    EXPECT_EQ(CellAt(book, "PrintSheet", "I14").toString(), QStringLiteral("ボタン回数"));
    EXPECT_EQ(CellAt(book, "PrintSheet", "I15").toDouble(), 17);
    EXPECT_FALSE(CellAt(book, "PrintSheet", "J15").isDouble());
    EXPECT_TRUE(CellAt(book, "PrintSheet", "J15").toString().isEmpty());
    // The organisation's settings row is zero: no zone colours.
    EXPECT_EQ(CellAt(book, "DataSheet", "B6").toDouble(), 0);
    EXPECT_EQ(CellAt(book, "DataSheet", "H6").toDouble(), 0);
    EXPECT_EQ(CellAt(book, "PrintSheet", "H15", 2), QJsonValue());
}

TEST_F(WaveRankingBookTest, SecondLevelMissingShortensNamesAndLabelsTheWholeCountry)
{
    state_.Settings.OrganisationMode = true;
    state_.Settings.BikeBands = true;
    state_.Settings.SpeedBandLimits = {10, 20, 30, 40, 0};
    condition_.RangeKind = 1;
    state_.SelectedRange = {At("2026-12-05T00:00:00"), At("2026-12-20T23:59:59")};
    state_.PreviousRange = {At("2026-11-05T00:00:00"), At("2026-12-04T23:59:59")};
    WaveRankRow b = BelongRow(30100, 0.1f);
    b.BelongName = QStringLiteral("関東-東京-新宿");
    const QJsonObject book = Output(Rows({b, DriverRow(4, 30102, 0.1f)}));
    EXPECT_EQ(CellAt(book, "PrintSheet", "C1").toString(),
              QStringLiteral("波状運転指数ランキング (2026年12月05日～2026年12月20日) （全国）"));
    EXPECT_EQ(CellAt(book, "PrintSheet", "C3").toString(), QStringLiteral("12/05～12/20"));
    EXPECT_EQ(CellAt(book, "PrintSheet", "D3").toString(), QStringLiteral("11/05～12/04"));
    EXPECT_EQ(CellAt(book, "PrintSheet", "A1"), QJsonValue());
    EXPECT_EQ(CellAt(book, "PrintSheet", "B5").toString(), QStringLiteral("関東-東京"));
    EXPECT_EQ(CellAt(book, "PrintSheet", "L14").toString(), QStringLiteral("10～20"));
    EXPECT_EQ(CellAt(book, "PrintSheet", "O14").toString(), QStringLiteral("40～"));
    // The text box is saved as a cell block over its anchor; its band names follow the bike bands.
    const QString note = CellAt(book, "PrintSheet", "H3").toString();
    EXPECT_TRUE(note.contains(QStringLiteral("10～20、20～30、30～40、40km/h～"))) << note.toStdString();
    EXPECT_FALSE(note.contains(QStringLiteral("60～80")));
}

TEST_F(WaveRankingBookTest, TemplateWithoutTheMarkerKeepsItsSettingsRow)
{
    auto edited = BuildRankingSheetTemplate();
    edited->sheet(QStringLiteral("DataSheet")).setValue(6, 1, 0);
    edited->sheet(QStringLiteral("DataSheet")).setValue(6, 2, 33);
    ASSERT_TRUE(edited->save(dir_.filePath(QStringLiteral("program/ランキングシート.xlsx"))));
    options_.WaveZoneSafety = 5;
    const QJsonObject book = Output(Rows({DriverRow(1, 1, 0.1f)}));
    EXPECT_EQ(CellAt(book, "DataSheet", "B6").toDouble(), 33);
    EXPECT_EQ(CellAt(book, "PrintSheet", "C15").toString(), QStringLiteral("乗務員1"));   // the rest is written
}

// The office's company name typed into PrintSheet!A2 in another spreadsheet program prints
// whole, running on over the empty cells beside it. A block the office merged for it stays
// merged in the workbook; one over cells the ranking writes (the first driver's line) is not
// carried, so that it hides nothing.
TEST_F(WaveRankingBookTest, OfficesTextInTheTemplatePrintsWholeAndItsMergeIsKeptWhereNothingIsWritten)
{
    auto measuring = std::make_unique<MeasuringPresenter>(dir_.filePath(QStringLiteral("out")), QList<QPoint>{QPoint(1, 2)});
    MeasuringPresenter* measured = measuring.get();
    presenter_ = measured;
    SetWorkbookPresenter(std::move(measuring));
    const QString file = dir_.filePath(QStringLiteral("program/ランキングシート.xlsx"));
    const QString company = QStringLiteral("株式会社テスト運送");
    const struct {
        const char* merge;
        bool kept;
    } cases[] = {{"", false}, {"A2:F2", true}, {"B15:C15", false}};
    for (const auto& c : cases) {
        const QString merge = QString::fromLatin1(c.merge);
        ASSERT_TRUE(BuildRankingSheetTemplate()->save(file));
        QString error;
        ASSERT_TRUE(EditWithOpenpyxl(file, QStringLiteral("PrintSheet"), QStringLiteral("A2"), company, merge, &error))
            << error.toStdString();
        const QJsonObject book = Output(Rows({DriverRow(1, 1, 0.1f)}));
        EXPECT_EQ(CellAt(book, "PrintSheet", "A2").toString(), company);
        EXPECT_EQ(CellAt(book, "PrintSheet", "B15").toString(), QStringLiteral("営業所1")) << c.merge;
        EXPECT_EQ(CellAt(book, "PrintSheet", "C15").toString(), QStringLiteral("乗務員1")) << c.merge;
        ASSERT_FALSE(presenter_->Pdfs.isEmpty());
        const QString printed = PdfText(presenter_->Pdfs.last());
        EXPECT_TRUE(printed.contains(company)) << c.merge << "\n" << printed.toStdString();
        EXPECT_TRUE(printed.contains(QStringLiteral("乗務員1"))) << c.merge << "\n" << printed.toStdString();
        // On one line, from its start to its end inside what the page shows of it.
        ASSERT_FALSE(measured->Texts.isEmpty());
        const SheetPainter::CellText shown = measured->Texts.last();
        EXPECT_EQ(shown.Lines, 1);
        EXPECT_GE(shown.Text.left(), shown.Area.left());
        EXPECT_LE(shown.Text.right(), shown.Area.right()) << c.merge;
        std::unique_ptr<Workbook> saved = Workbook::open(presenter_->Workbooks.last(), &error);
        ASSERT_TRUE(saved) << error.toStdString();
        const QList<CellRect>& merged = saved->sheet(QStringLiteral("PrintSheet")).mergedRanges();
        if (!merge.isEmpty()) {
            EXPECT_EQ(merged.contains(ParseRange(merge)), c.kept) << c.merge;
        }
    }
}

// A note the office typed into PrintSheet!G5, beside the 【解説】 text box (H3:O11), runs on
// no further than the box, as a spreadsheet program prints it: the box's lines are not
// overprinted.
TEST_F(WaveRankingBookTest, OfficesNoteStopsAtTheTextBox)
{
    auto measuring = std::make_unique<MeasuringPresenter>(dir_.filePath(QStringLiteral("out")),
                                                          QList<QPoint>{QPoint(7, 5), QPoint(8, 5)});
    MeasuringPresenter* measured = measuring.get();
    presenter_ = measured;
    SetWorkbookPresenter(std::move(measuring));
    const QString file = dir_.filePath(QStringLiteral("program/ランキングシート.xlsx"));
    const QString note = QStringLiteral("※この表は毎月の安全会議で全員に配布します");
    QString error;
    ASSERT_TRUE(EditWithOpenpyxl(file, QStringLiteral("PrintSheet"), QStringLiteral("G5"), note, {}, &error))
        << error.toStdString();
    const QJsonObject book = Output(Rows({DriverRow(1, 1, 0.1f)}));
    EXPECT_EQ(CellAt(book, "PrintSheet", "G5").toString(), note);
    ASSERT_EQ(measured->Texts.size(), 2);
    const SheetPainter::CellText shown = measured->Texts[0];
    const SheetPainter::CellText box = measured->Texts[1];
    EXPECT_GT(shown.Text.width(), shown.Area.width()) << "the note is longer than what shows of it";
    EXPECT_LE(shown.Area.right(), box.Area.left() + 0.01) << shown.Area.right() << " runs into the box at " << box.Area.left();
    ASSERT_FALSE(presenter_->Pdfs.isEmpty());
    EXPECT_TRUE(PdfText(presenter_->Pdfs.last()).contains(QStringLiteral("【解説】")));
}

// The office renamed the printed sheet ("印刷") in a spreadsheet program that keeps the
// template's definition: the sheet in its place is the printed sheet, and the office's text in
// it is printed. Without that sheet the template is refused naming the file and the sheet.
TEST_F(WaveRankingBookTest, RenamedSheetIsTakenByItsPlaceOrTold)
{
    const QString file = dir_.filePath(QStringLiteral("program/ランキングシート.xlsx"));
    const QString company = QStringLiteral("株式会社テスト運送");
    QString error;
    ASSERT_TRUE(EditKeepingDefinition(file, QStringLiteral("PrintSheet"), QStringLiteral("印刷"), QStringLiteral("A2"),
                                      company, {}, &error))
        << error.toStdString();
    ASSERT_EQ(Workbook::open(file)->definition(), kRankingSheetDefinition);
    const QJsonObject book = Output(Rows({DriverRow(1, 1, 0.1f)}));
    EXPECT_EQ(CellAt(book, "PrintSheet", "A2").toString(), company);
    EXPECT_EQ(CellAt(book, "PrintSheet", "C15").toString(), QStringLiteral("乗務員1"));
    ASSERT_FALSE(presenter_->Pdfs.isEmpty());
    EXPECT_TRUE(PdfText(presenter_->Pdfs.last()).contains(company));

    ASSERT_TRUE(BuildRankingSheetTemplate()->save(file));
    ASSERT_TRUE(EditKeepingDefinition(file, QStringLiteral("DataSheet"), {}, {}, {}, {QStringLiteral("PrintSheet")}, &error))
        << error.toStdString();
    QVector<WaveRankRow> rows = Rows({DriverRow(1, 1, 0.1f)});
    ASSERT_TRUE(GetDataRank(state_, rows));
    EXPECT_FALSE(OutputRankingWorkbook(state_, options_, condition_, rows));
    EXPECT_EQ(dialogs_->messages(),
              QStringList{QStringLiteral("エクセルを開く際に、エラーが発生しました\n「ランキングシート.xlsx」にシート「PrintSheet」がありません。"
                                         "テンプレートの1枚目のシートを「PrintSheet」の名前で置いてください。")});
    EXPECT_EQ(presenter_->Workbooks.size(), 1);
}

// What the office formats in the template in another spreadsheet program reaches the ranking's
// workbook and its page: the company name in A2 at 16 pt, bold and blue on a yellow fill over a
// thick line in a row of 30 pt, a wider column B, the title at 24 pt, and the offices' wave
// index to one place. The layout's own formats (the driver lines) stay the layout's.
TEST_F(WaveRankingBookTest, OfficesFormatsInTheTemplateReachTheWorkbookAndThePage)
{
    const QString file = dir_.filePath(QStringLiteral("program/ランキングシート.xlsx"));
    const QString company = QStringLiteral("株式会社テスト運送");
    const QString typed = QStringLiteral("ws = wb['PrintSheet']\nws['A2'] = '%1'\n").arg(company);
    const QString formatted = typed + QStringLiteral(
        "ws['A2'].font = Font(size=16, bold=True, color='FF0000FF')\n"
        "ws['A2'].fill = PatternFill('solid', fgColor='FFFFFF00')\n"
        "ws['A2'].border = Border(bottom=Side(style='thick'))\n"
        "ws.row_dimensions[2].height = 30\n"
        "ws.column_dimensions['B'].width = 30\n"
        "ws['C1'].font = Font(size=24, bold=True)\n"
        "ws['C5'].number_format = '0.0'\n");
    // The printed height of a word against the driver table's heading 順位 on the same page, which
    // the office left alone: the fit to the page's width scales both alike.
    struct Printed {
        QJsonObject Formats;
        double Company = 0, Title = 0;
    };
    const auto print = [&](const QString& statements) {
        Printed out;
        QString error;
        EXPECT_TRUE(BuildRankingSheetTemplate()->save(file, &error)) << error.toStdString();
        EXPECT_TRUE(FormatWithOpenpyxl(file, statements, &error)) << error.toStdString();
        Output(Rows({BelongRow(1, 0.1f), DriverRow(1, 1, 0.1f)}));
        if (presenter_->Workbooks.isEmpty() || presenter_->Pdfs.isEmpty())
            return out;
        out.Formats = ReadFormatsWithOpenpyxl(presenter_->Workbooks.last(), QStringLiteral("PrintSheet"),
                                              {QStringLiteral("A2"), QStringLiteral("C1"), QStringLiteral("C5"),
                                               QStringLiteral("H15")},
                                              &error);
        const QList<PdfWord> words = PdfWords(presenter_->Pdfs.last());
        const double rank = FindWord(words, QStringLiteral("順位")).Box.height();
        EXPECT_GT(rank, 0);
        out.Company = FindWord(words, company).Box.height() / rank;
        out.Title = FindWord(words, QStringLiteral("波状運転指数ランキング")).Box.height() / rank;
        return out;
    };
    const Printed plain = print(typed);
    const Printed office = print(formatted);
    const QJsonObject a2 = office.Formats.value(QLatin1String("A2")).toObject();
    EXPECT_EQ(a2.value(QLatin1String("size")).toDouble(), 16);
    EXPECT_TRUE(a2.value(QLatin1String("bold")).toBool());
    EXPECT_EQ(a2.value(QLatin1String("color")).toString(), QStringLiteral("0000FF"));
    EXPECT_EQ(a2.value(QLatin1String("fill")).toString(), QStringLiteral("FFFF00"));
    EXPECT_EQ(a2.value(QLatin1String("bottom")).toString(), QStringLiteral("thick"));
    EXPECT_EQ(office.Formats.value(QLatin1String("C1")).toObject().value(QLatin1String("size")).toDouble(), 24);
    EXPECT_EQ(office.Formats.value(QLatin1String("C5")).toObject().value(QLatin1String("format")).toString(), QStringLiteral("0.0"));
    EXPECT_EQ(plain.Formats.value(QLatin1String("C5")).toObject().value(QLatin1String("format")).toString(), QStringLiteral("0.000"));
    EXPECT_EQ(office.Formats.value(QLatin1String("H15")).toObject().value(QLatin1String("format")).toString(), QStringLiteral("0.000"));
    EXPECT_NEAR(office.Formats.value(QLatin1String("rows")).toObject().value(QLatin1String("2")).toDouble(), 30, 0.01);
    EXPECT_NEAR(office.Formats.value(QLatin1String("columns")).toObject().value(QLatin1String("B")).toDouble(), 30, 0.01);
    // On the page: the company name and the title grow as their sizes do (16 pt for the sheet's
    // 11, 24 pt for the built-in 14).
    ASSERT_GT(plain.Company, 0);
    ASSERT_GT(plain.Title, 0);
    EXPECT_NEAR(office.Company / plain.Company, 16.0 / 11, 0.1);
    EXPECT_NEAR(office.Title / plain.Title, 24.0 / 14, 0.1);
}

// LibreOffice writes a format of its own into the cells a merge covers. A merge the office laid
// over the offices' line (B5:C5) is not carried, so the figure in C5 shows; it shows in the
// number format the layout gives it, as the lines below it do, not in the one left under the merge.
TEST_F(WaveRankingBookTest, FigureUnderAMergeNotCarriedKeepsItsNumberFormat)
{
    const QString file = dir_.filePath(QStringLiteral("program/ランキングシート.xlsx"));
    QString error;
    ASSERT_TRUE(BuildRankingSheetTemplate()->save(file, &error)) << error.toStdString();
    ASSERT_TRUE(EditWithLibreOffice(file, QStringLiteral("sh = sheet('PrintSheet')\nmerge(sh, 'B5:C5')\n"), &error))
        << error.toStdString();
    Output(Rows({BelongRow(1, 1.709232f), BelongRow(2, 2.647f), DriverRow(1, 1, 0.771f)}));
    ASSERT_FALSE(presenter_->Workbooks.isEmpty());
    const std::unique_ptr<Workbook> saved = Workbook::open(presenter_->Workbooks.last(), &error);
    ASSERT_TRUE(saved) << error.toStdString();
    const Worksheet& sheet = saved->sheet(QStringLiteral("PrintSheet"));
    EXPECT_FALSE(sheet.mergedRanges().contains(ParseRange(QStringLiteral("B5:C5"))));
    for (const char* cell : {"C5", "C6"})
        EXPECT_EQ(sheet.format(ParseRange(QString::fromLatin1(cell)).Top, 3).NumberFormat, QStringLiteral("0.000")) << cell;
    ASSERT_FALSE(presenter_->Pdfs.isEmpty());
    const QString printed = PdfText(presenter_->Pdfs.last());
    EXPECT_TRUE(printed.contains(QStringLiteral("営業所1"))) << printed.toStdString();
    EXPECT_TRUE(printed.contains(QStringLiteral("1.709"))) << printed.toStdString();
    EXPECT_FALSE(printed.contains(QStringLiteral("1.7092"))) << printed.toStdString();
    EXPECT_TRUE(printed.contains(QStringLiteral("2.647"))) << printed.toStdString();
    EXPECT_TRUE(printed.contains(QStringLiteral("0.771"))) << printed.toStdString();
}

TEST_F(WaveRankingBookTest, MissingTemplateSaysSoAndShowsNothing)
{
    QFile::remove(dir_.filePath(QStringLiteral("program/ランキングシート.xlsx")));
    QVector<WaveRankRow> rows = Rows({DriverRow(1, 1, 0.1f)});
    ASSERT_TRUE(GetDataRank(state_, rows));
    EXPECT_FALSE(OutputRankingWorkbook(state_, options_, condition_, rows));
    ASSERT_EQ(dialogs_->messages().size(), 1);
    EXPECT_TRUE(dialogs_->messages()[0].startsWith(QStringLiteral("エクセルを開く際に、エラーが発生しました\n")));
    EXPECT_TRUE(presenter_->Workbooks.isEmpty());
}

// The template saved again by another spreadsheet program (which drops its definition) gives the
// workbook of the program's own file, values, fills and rules alike; without its printed sheet
// it is refused by name.
TEST_F(WaveRankingBookTest, ResavedTemplateGivesTheSameRankingOrSaysWhatIsMissing)
{
    const QVector<WaveRankRow> rows = Rows({BelongRow(1, 0.1f), DriverRow(1, 1, 0.1f), DriverRow(2, 1, 0.2f)});
    const QJsonObject own = Output(rows);
    ASSERT_EQ(CellAt(own, "PrintSheet", "C16").toString(), QStringLiteral("乗務員2"));
    const QString file = dir_.filePath(QStringLiteral("program/ランキングシート.xlsx"));
    QString error;
    ASSERT_TRUE(ResaveWithOpenpyxl(file, {}, &error)) << error.toStdString();
    EXPECT_EQ(Output(rows), own);

    ASSERT_TRUE(ResaveWithOpenpyxl(file, {QStringLiteral("PrintSheet")}, &error)) << error.toStdString();
    QVector<WaveRankRow> ranked = rows;
    ASSERT_TRUE(GetDataRank(state_, ranked));
    EXPECT_FALSE(OutputRankingWorkbook(state_, options_, condition_, ranked));
    EXPECT_EQ(dialogs_->messages(),
              QStringList{QStringLiteral("エクセルを開く際に、エラーが発生しました\n「ランキングシート.xlsx」はランキングシートのテンプレートではありません。"
                                         "テンプレートの定義も、シート「PrintSheet」もありません。")});
    EXPECT_EQ(presenter_->Workbooks.size(), 2);
}

// A workbook that merely has the two sheets is no ranking sheet: without the driver table's
// headings it is refused saying so, and the overall ranking's template is refused naming both.
TEST_F(WaveRankingBookTest, WorkbookWithTheSheetsButNotTheLayoutIsRefused)
{
    const QString file = dir_.filePath(QStringLiteral("program/ランキングシート.xlsx"));
    Workbook bare;
    bare.addSheet(QStringLiteral("PrintSheet")).setValue(1, 3, QStringLiteral("月報"));
    bare.addSheet(QStringLiteral("DataSheet"));
    QString error;
    ASSERT_TRUE(bare.save(file, &error)) << error.toStdString();
    ASSERT_TRUE(ResaveWithOpenpyxl(file, {}, &error)) << error.toStdString();
    QVector<WaveRankRow> rows = Rows({DriverRow(1, 1, 0.1f)});
    ASSERT_TRUE(GetDataRank(state_, rows));
    EXPECT_FALSE(OutputRankingWorkbook(state_, options_, condition_, rows));

    RegisterPointRankingTemplates();
    ASSERT_TRUE(PointRankingTemplate()->save(file, &error)) << error.toStdString();
    ASSERT_TRUE(ResaveWithOpenpyxl(file, {}, &error)) << error.toStdString();
    EXPECT_FALSE(OutputRankingWorkbook(state_, options_, condition_, rows));

    const QString prefix = QStringLiteral("エクセルを開く際に、エラーが発生しました\n「ランキングシート.xlsx」は");
    EXPECT_EQ(dialogs_->messages(),
              (QStringList{prefix + QStringLiteral("ランキングシートのテンプレートではありません。テンプレートの定義も、PrintSheet の見出し"
                                                   "（A14「順位」・B14「所属」・C14「氏名」・D14「運行回数」・E14「走行距離(km)」・"
                                                   "F14「急加速(回)」・G14「急減速(回)」・H14「波状指数」・I14「前回」・J14「差」・"
                                                   "K14「全体」）もありません。"),
                           prefix + QStringLiteral("総合評価ランキングシートのテンプレートで、ランキングシートのテンプレートではありません。")}));
    EXPECT_TRUE(presenter_->Workbooks.isEmpty());
}

// Whole runs on the database: two belongs, drivers with trips in November and December 2026.
class WaveRankingRunTest : public WaveRankingBookTest {
protected:
    void SetUp() override
    {
        WaveRankingBookTest::SetUp();
        ZZ_REQUIRE_TEST_DB(testDb_);
        ASSERT_TRUE(db_.open(testDb_.connectionString(), DbEngine::PostgreSql)) << db_.lastError().toStdString();
        exec("INSERT INTO Belongs (ID, Name) VALUES (10, '本社'), (20, '支店')");
        exec("INSERT INTO Trucks (ID, TruckNo, Type) VALUES (1, 1, 0)");
        exec("INSERT INTO Drivers (ID, Name, BelongID) VALUES (1, '一郎', 10), (2, '二郎', 10), (3, '三郎', 20),"
             " (4, '四郎', 20), (5, '五郎', 20)");
        // Index = loss / distance: driver 1 0.10 now, 0.20 before; 2 0.30 now only; 3 0.10 now,
        // 0.30 before; 4 before only (0.50); 5's trip lacks its criteria: no result.
        trip(1, 1, "2026-12-07T08:00:00", 10);
        trip(2, 1, "2026-11-10T08:00:00", 20);
        trip(3, 2, "2026-12-08T08:00:00", 30);
        trip(4, 3, "2026-12-09T08:00:00", 10);
        trip(5, 3, "2026-11-20T08:00:00", 30);
        trip(6, 4, "2026-11-21T08:00:00", 50);
        trip(7, 5, "2026-12-10T08:00:00", 10, false);
        trip(8, 1, "2026-10-30T08:00:00", 90);   // before both periods
        settings_.TaniKyori = 100;
        settings_.Today = QDate(2027, 1, 15);
        for (int i = 0; i < kRankItemCount; ++i)
            settings_.Thresholds.Item(i) = {0.9f, 0.7f, 0.5f, 0.3f};
        settings_.Thresholds.DefaultCriterionID = QStringLiteral("NONE");
    }
    void exec(const QString& sql, const QVariantList& params = {})
    {
        ASSERT_TRUE(db_.execute(sql, params)) << db_.lastError().toStdString() << "\n" << sql.toStdString();
    }
    // 100 km, all above 80 km/h.
    void trip(int id, int driver, const char* start, double loss, bool snapshot = true)
    {
        exec("INSERT INTO General (ID, TruckID, StartTime, EndTime, Distance, EnergyLoss20, EnergyLoss40, EnergyLoss60,"
             " EnergyLoss80, Dist0, Dist20, Dist40, Dist60, Dist80, Acceleration, Deceleration, flgOrvane, ManualFlag)"
             " VALUES (?,1,?,?,100,0,0,0,?,0,0,0,0,100,3,1,0,0)",
             {id, At(start), At(start).addSecs(3600), loss});
        exec("INSERT INTO DriversOfOp (GeneralID, DriverID) VALUES (?, ?)", {id, driver});
        if (snapshot)
            exec("INSERT INTO CriterionHistory (GeneralID, CriterionID, WaveValue0, WaveValue100, Wave80Value0,"
                 " Wave80Value100) VALUES (?, 'STD', 0.5, 0.0, 0.5, 0.0)",
                 {id});
    }
    const WaveRankRow* driver(const WaveRankingRun& run, qint32 id)
    {
        for (int i = 1; i < run.Rows.size(); ++i)
            if (run.Rows[i].DriverID == id)
                return &run.Rows[i];
        return nullptr;
    }
    const WaveRankRow* belong(const WaveRankingRun& run, qint32 id, qint32 kind)
    {
        for (int i = 1; i < run.Rows.size(); ++i)
            if (run.Rows[i].DriverID == -1 && run.Rows[i].BelongID == id && run.Rows[i].Kind == kind)
                return &run.Rows[i];
        return nullptr;
    }
    QStringList logLines() const
    {
        QFile f(desktopLog());
        if (!f.open(QIODevice::ReadOnly))
            return {};
        return FromCp932(f.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    }

    TestDb testDb_;
    DbConnection db_;
    WaveRankingSettings settings_;
};

TEST_F(WaveRankingRunTest, MonthRunRanksDriversAndBelongsAndLogsWhenTheLogExisted)
{
    {
        QFile old(desktopLog());
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old line\r\n");
    }
    clsAlarmLong max;
    clsAlarmLong step;
    int steps = 0;
    QObject::connect(&step, &clsAlarmLong::InputValue, [&](qint32 v) { steps += v; });
    WaveRankingRun run(db_, settings_, options_);
    EXPECT_TRUE(run.PrintRankingSheet(condition_, &max, &step));
    // The condition keeps the query range; five drivers in it, two passes.
    EXPECT_EQ(condition_.FromDate, At("2026-11-01T00:00:00"));
    EXPECT_EQ(condition_.ToDate, At("2026-12-31T23:59:59"));
    EXPECT_EQ(max.CurrentValue(), 10);
    EXPECT_EQ(steps, 10);

    const WaveRankRow* d1 = driver(run, 1);
    const WaveRankRow* d2 = driver(run, 2);
    const WaveRankRow* d3 = driver(run, 3);
    ASSERT_TRUE(d1 && d2 && d3);
    EXPECT_EQ(driver(run, 4), nullptr);   // the previous month only
    EXPECT_EQ(driver(run, 5), nullptr);   // its evaluation failed: left out
    EXPECT_FLOAT_EQ(d1->PrevWave, 0.2f);
    EXPECT_FLOAT_EQ(d2->PrevWave, -1);
    EXPECT_EQ(d1->RankPos, 1);
    EXPECT_EQ(d3->RankPos, 1);   // equal index: shared rank, driver 1 first
    EXPECT_EQ(d1->Seq, 1);
    EXPECT_EQ(d3->Seq, 2);
    EXPECT_EQ(d2->RankPos, 3);
    // Belong 20 this month: driver 3 alone; before: drivers 3 and 4 (0.30 and 0.50).
    const WaveRankRow* b20 = belong(run, 20, 1);
    ASSERT_TRUE(b20);
    EXPECT_FLOAT_EQ(b20->Bands[0].WaveIndex, 0.1f);
    EXPECT_FLOAT_EQ(b20->PrevWave, 0.4f);
    const WaveRankRow* b10 = belong(run, 10, 1);
    ASSERT_TRUE(b10);
    EXPECT_FLOAT_EQ(b10->Bands[0].WaveIndex, 0.2f);   // (0.10 + 0.30) / 2
    EXPECT_FLOAT_EQ(b10->PrevWave, 0.2f);
    EXPECT_EQ(b20->RankPos, 1);
    EXPECT_EQ(b10->RankPos, 2);

    ASSERT_EQ(presenter_->Workbooks.size(), 1);
    const QJsonObject book = ReadBook(presenter_->Workbooks[0]);
    EXPECT_EQ(CellAt(book, "PrintSheet", "A1").toString(), QStringLiteral("２０２６年　１２月度"));
    EXPECT_EQ(CellAt(book, "PrintSheet", "B5").toString(), QStringLiteral("支店"));
    EXPECT_EQ(CellAt(book, "PrintSheet", "C15").toString(), QStringLiteral("一郎"));
    EXPECT_EQ(CellAt(book, "PrintSheet", "F15").toString(), QStringLiteral("3   [3.00]"));

    const QStringList lines = logLines();
    ASSERT_GE(lines.size(), 4) << lines.join('\n').toStdString();
    const QRegularExpression stamp(QStringLiteral("^\\d{4}/\\d{2}/\\d{2} \\d{2}:\\d{2}:\\d{2} "));
    for (const QString& l : lines)
        EXPECT_TRUE(stamp.match(l).hasMatch()) << l.toStdString();
    EXPECT_TRUE(lines[0].endsWith(QStringLiteral(" 【指 定 月】2026/12")));
    EXPECT_TRUE(lines[1].endsWith(QStringLiteral(" 【集計期間】2026/11/01～2026/12/31")));
    QStringList kinds;
    for (const QString& l : lines.mid(2))
        kinds << l.mid(20, 6);
    // One addition per driver and pass that reached a belong, then the means of both passes' rows.
    EXPECT_EQ(kinds, (QStringList{"【所属加算】", "【所属加算】", "【所属加算】", "【所属加算】", "【所属加算】",
                                  "【所属加算】", "【所属平均】", "【所属平均】", "【所属平均】", "【所属平均】"}));
    EXPECT_TRUE(lines[2].contains(QStringLiteral("配列No=00002,月No=1, CD = 000010 ← 000010 , 波状=0.1(0.1)")))
        << lines[2].toStdString();
    EXPECT_FALSE(lines.join(' ').contains(QStringLiteral("old line")));
}

TEST_F(WaveRankingRunTest, DayRangeComparesWithTheMonthBeforeAndWritesNoLog)
{
    condition_.RangeKind = 1;
    condition_.FromDate = At("2026-12-05T00:00:00");
    condition_.ToDate = At("2026-12-20T23:59:59");
    settings_.Today = QDate(2026, 12, 15);   // a to-date after today ends today
    WaveRankingRun run(db_, settings_, options_);
    EXPECT_TRUE(run.PrintRankingSheet(condition_, nullptr, nullptr));
    EXPECT_EQ(run.State.SelectedRange[0], At("2026-12-05T00:00:00"));
    EXPECT_EQ(run.State.SelectedRange[1], At("2026-12-20T23:59:59"));
    EXPECT_EQ(run.State.PreviousRange[0], At("2026-11-05T00:00:00"));
    EXPECT_EQ(run.State.PreviousRange[1], At("2026-12-04T23:59:59"));
    EXPECT_EQ(condition_.FromDate, At("2026-11-05T00:00:00"));
    EXPECT_EQ(condition_.ToDate, At("2026-12-15T23:59:59"));
    EXPECT_FALSE(QFile::exists(desktopLog()));
    // Driver 1's November trip lies in the previous range; driver 4's too.
    const WaveRankRow* d1 = driver(run, 1);
    ASSERT_TRUE(d1);
    EXPECT_FLOAT_EQ(d1->PrevWave, 0.2f);
    ASSERT_EQ(presenter_->Workbooks.size(), 1);
    const QJsonObject book = ReadBook(presenter_->Workbooks[0]);
    EXPECT_EQ(CellAt(book, "PrintSheet", "C3").toString(), QStringLiteral("12/05～12/20"));
    EXPECT_EQ(CellAt(book, "PrintSheet", "D3").toString(), QStringLiteral("11/05～12/04"));
}
