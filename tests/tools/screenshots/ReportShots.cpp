// The reports' and batch outputs' family: the wave and overall ranking previews, the ranking,
// tabulation and bulk output dialogs as the batch menu opens them, and the daily report's
// first printed page.
#include "ShotSupport.h"
#include "Shots.h"

#include "batch/BatchDialogFrame.h"
#include "batch/FrmBatch.h"
#include "batch/FrmBatchAcDeCelerationMap.h"
#include "batch/FrmBatchIdling.h"
#include "batch/FrmBatchNenpi.h"
#include "batch/FrmBatchTSRank.h"
#include "batch/FrmRptRealAndIdealSpeed.h"
#include "batch/FrmSupportBatch.h"
#include "core/GlobalConfig.h"
#include "coregui/ReportTemplates.h"
#include "core/SettingsStore.h"
#include "coregui/WorkbookPresenter.h"
#include "evaluation/FrmBatchPointRank.h"
#include "evaluation/PointRanking.h"
#include "evaluation/PointRankingTemplate.h"
#include "evaluation/WaveRankingOrder.h"
#include "evaluation/WaveRankingRun.h"
#include "evaluation/WaveRankingSheet.h"
#include "evaluation/WaveRankingWorkbook.h"
#include "platformgui/SheetPainter.h"
#include "reports/ListReports.h"
#include "reports/daily/DailyReportTemplates.h"

#include <QDir>
#include <QPainter>
#include <QTemporaryDir>
#include <cmath>

namespace shots {
namespace {

// Keeps a copy of the workbook a report hands over, in place of the modal preview.
class KeepingPresenter : public WorkbookPresenter {
public:
    // The report only lends its workbook by reference, so the deep copy is what survives the run.
    // Returning true tells the report that the preview was dealt with, and the error text is left
    // untouched.
    bool present(const Workbook& book, const QStringList& sheets, QString*) override
    {
        Book = book.clone();
        Sheets = sheets;
        return true;
    }
    // Null until a report has handed something over, which is how shootWaveRankingPreview tells
    // that a run gave no workbook. A second hand-over would replace the first.
    std::unique_ptr<Workbook> Book;
    QStringList Sheets;
};

// A sample list of the month's logger trips, one of them unticked.
std::vector<BatchTripRow> SampleCheckListRows(const QDate& day)
{
    const QStringList drivers{QStringLiteral("山田 太郎"), QStringLiteral("佐藤 花子"), QStringLiteral("鈴木 一郎")};
    std::vector<BatchTripRow> rows;
    for (int i = 0; i < 12; ++i) {
        BatchTripRow r;
        // IDs fall from 240 to 229 while the rows go back in time, so the list runs newest first.
        r.ID = 240 - i;
        // The minus binds before the division and integer division drops the half, so each day
        // gets two trips: i = 0 and 1 fall on the given day, 2 and 3 on the day before, 10 and 11
        // five days back.
        r.StartTime = QDateTime(day.addDays(-i / 2), QTime(8, 0));
        r.EndTime = r.StartTime.addSecs(9 * 3600);
        // Uses the same remainder as the driver below, so the third driver is the one without an
        // office in all of his rows.
        r.BelongName = i % 3 == 2 ? QStringLiteral("(所属登録なし)") : QStringLiteral("東京営業所");
        r.DriverName = drivers[i % 3];
        r.RegNumber = QStringLiteral("品川100あ%1").arg(1001 + i % 4);
        // Only the fourth row, ID 237, is unticked, so the picture shows both states of the tick.
        r.IsChecked = i != 3;
        rows.push_back(r);
    }
    return rows;
}

// Shoots one bulk output window filled with the sample rows. Window needs a default constructor
// and a ShowTripRows that takes them; the name only labels the picture and has to be matched to
// the type by the caller.
template <typename Window>
void shootCheckList(Shooter& shooter, const QString& name, const QDate& day)
{
    // The day is pinned before the shot because the window is constructed inside the lambda below.
    // The pinned function is shared by the dialog family, so it is taken back after the shot, or
    // later dialogs would still see the demo day.
    BatchDialogFrame::SetTodayFunction([day] { return day; });
    putAway(shooter.shoot(name, [day]() -> QWidget* {
        auto* w = new Window;
        w->setAttribute(Qt::WA_DeleteOnClose);
        // Set by name, so a misspelt name would still compile and only leave an unused dynamic
        // property on the window.
        w->setProperty("SetMode", 1);
        w->ShowTripRows(SampleCheckListRows(day));
        return w;
    }));
    BatchDialogFrame::SetTodayFunction(nullptr);
}
} // namespace

// The wave ranking's first preview page: the demo month ranked by the real run, or, when the
// demo trips carry no criteria, a few sample drivers in three offices.
void shootWaveRankingPreview(Shooter& shooter, const QDate& day)
{
    const QString name = QStringLiteral("WaveRankingPreview");
    if (!shooter.wanted(name))
        return;
    using namespace WaveRanking;
    static std::unique_ptr<Workbook> shown;   // outlives the preview window
    QTemporaryDir program;
    const QString oldProgram = ProgramFolder();
    // With no ranking template in the program folder, the folder is switched to a scratch one
    // holding a freshly built template. The scratch folder lives until this function returns, so
    // the old path must be put back before then.
    if (ProgramTemplatePath(kRankingSheetFile).isEmpty()) {
        SetProgramFolder(program.path());
        BuildRankingSheetTemplate()->save(QDir(program.path()).filePath(QStringLiteral("ランキングシート.xlsx")));
    }
    auto keeping = std::make_unique<KeepingPresenter>();
    // Ownership moves to the presenter registry on the next line; this plain pointer is the only
    // way left to read the copy, and it is good only while the presenter stays installed.
    KeepingPresenter* kept = keeping.get();
    std::unique_ptr<WorkbookPresenter> previous = SetWorkbookPresenter(std::move(keeping));
    BatchCondition condition;
    // Covers the whole calendar month of the given day to its last second: for 6 May 2024 that is
    // 1 May 00:00:00 to 31 May 23:59:59.
    condition.FromDate = QDateTime(QDate(day.year(), day.month(), 1), QTime(0, 0));
    condition.ToDate = QDateTime(QDate(day.year(), day.month(), day.daysInMonth()), QTime(23, 59, 59));
    PrintRankingSheet(condition, BatchWaveSheetOptions{}, nullptr, nullptr);
    // The real run handed over nothing, so the dialog entries it left are dropped and made-up rows
    // go through the same ranking and output steps. Their workbook arrives in the same presenter.
    if (!kept->Book) {
        shooter.dialogs->entries.clear();
        WaveRankingState state;
        state.Settings = WaveRankingSettings::FromConfig(TheConfig(), TheRankThresholds(), OrgSelection{},
                                                         DbEngine::PostgreSql);
        // Has to follow the assignment above, which replaces the settings as a whole.
        state.Settings.TaniKyori = 100;
        // Starts with one blank row at index 0, so the sample rows begin at index 1.
        QVector<WaveRankRow> rows(1);
        const char* const offices[] = {"本社", "東営業所", "西営業所"};
        const float waves[] = {0.08f, 0.11f, 0.12f, 0.14f, 0.16f, 0.19f, 0.22f};
        for (int i = 0; i < 7; ++i) {
            WaveRankRow r;
            r.Kind = 1;
            r.DriverID = i + 1;
            // Steps of two from あ pass over the small vowels: i = 0 to 4 give あ, い, う, え, お, then
            // 5 and 6 give が and ぎ.
            r.DriverName = QStringLiteral("乗務員 %1").arg(QChar(0x3042 + 2 * i));
            // Offices go round as 1, 2, 3, so the first gets three drivers (i = 0, 3, 6) and the
            // others two each.
            r.BelongID = i % 3 + 1;
            r.BelongName = QString::fromUtf8(offices[i % 3]);
            // The last number falls by one every second driver: 4, 4, 3, 3, 2, 2, 1.
            r.Bands[0] = {0, waves[i], 1800, 4 - i / 2};
            // Four bands of 450 make up the 1800 of band 0, except that the last driver's fourth
            // band is 0. The last number is one lower for odd k; at i = 6 that gives 4 - 3 - 1 =
            // 0, the lowest value reached.
            for (int k = 1; k < 5; ++k)
                r.Bands[k] = {0, waves[i], k == 4 && i == 6 ? 0.f : 450.f, qMax(0, 4 - i / 2 - k % 2)};
            r.TripCount = 18 + i;
            r.Distance = 1800 + 37.5 * i;
            r.Acceleration = 3 + i;
            r.Deceleration = 5 + i % 3;
            // Only odd i get an earlier value, 0.01 above the present one (0.11 gives 0.12 for i =
            // 1). The rest carry -1, which no real wave value here can equal.
            r.PrevWave = i % 2 ? waves[i] + 0.01f : -1;
            rows.append(r);
        }
        // One row for each office, told from the driver rows by a DriverID of -1. Against the
        // earlier values 0.13, 0.14 and 0.15 the present 0.12, 0.14 and 0.16 show a lower, a level
        // and a higher case.
        for (int b = 0; b < 3; ++b) {
            WaveRankRow r;
            r.Kind = 1;
            r.DriverID = -1;
            r.BelongID = b + 1;
            r.BelongName = QString::fromUtf8(offices[b]);
            r.Bands[0] = {0, 0.12f + b * 0.02f, 5400, 3 - b};
            r.PrevWave = 0.13f + b * 0.01f;
            rows.append(r);
        }
        // If the ranking refuses the rows, nothing is output, the kept copy stays null and the
        // shot is counted as failed below.
        if (GetDataRank(state, rows))
            OutputRankingWorkbook(state, BatchWaveSheetOptions{}, condition, rows);
    }
    // Both the workbook and the sheet names are taken out before the old presenter goes back,
    // because the keeping one is destroyed with that exchange and the plain pointer then dangles.
    shown = std::move(kept->Book);
    const QStringList sheets = kept->Sheets;
    SetWorkbookPresenter(std::move(previous));
    // Runs whether or not the folder was switched; if it was not, this sets the same path again.
    // It comes before the early return so that a failed run leaves no scratch path behind.
    SetProgramFolder(oldProgram);
    if (!shown) {
        err() << name << ": no workbook, skipped\n";
        ++shooter.failed;
        return;
    }
    putAway(shooter.shoot(name, [&sheets]() -> QWidget* {
        auto* w = new WorkbookPreviewDialog(*shown, SheetsToPresent(*shown, sheets));
        w->setAttribute(Qt::WA_DeleteOnClose);
        w->resize(900, 1100);
        return w;
    }));
}

// The wave ranking dialog as the menu opens it (the schema without the highway table).
void shootBatchRanking(Shooter& shooter)
{
    putAway(shooter.shoot(QStringLiteral("FrmBatch"), []() -> QWidget* {
        auto* w = new FrmBatch;
        w->setAttribute(Qt::WA_DeleteOnClose);
        w->setProperty("SetMode", 1);
        return w;
    }));
}

// The temporary-stop ranking dialog as the menu opens it, on the demo month.
void shootTSRank(Shooter& shooter, const QDate& day)
{
    BatchDialogFrame::SetTodayFunction([day] { return day; });
    putAway(shooter.shoot(QStringLiteral("FrmBatchTSRank"), []() -> QWidget* {
        auto* w = new FrmBatchTSRank;
        w->setAttribute(Qt::WA_DeleteOnClose);
        return w;
    }));
    BatchDialogFrame::SetTodayFunction(nullptr);
}

// The fuel and idling tabulation dialogs as the batch menu opens them.
void shootFuelIdling(Shooter& shooter, const QDate& day)
{
    // One pinned day serves both dialogs, so it is released only after the second has been shot.
    BatchDialogFrame::SetTodayFunction([day] { return day; });
    putAway(shooter.shoot(QStringLiteral("FrmBatchNenpi"), []() -> QWidget* {
        auto* w = new FrmBatchNenpi;
        w->setAttribute(Qt::WA_DeleteOnClose);
        return w;
    }));
    putAway(shooter.shoot(QStringLiteral("FrmBatchIdling"), []() -> QWidget* {
        auto* w = new FrmBatchIdling;
        w->setAttribute(Qt::WA_DeleteOnClose);
        return w;
    }));
    BatchDialogFrame::SetTodayFunction(nullptr);
}

// Both bulk output windows with a sample list of the month's logger trips (the demo data holds
// card trips only, which the lists leave out), one of them unticked.
void shootCheckLists(Shooter& shooter, const QDate& day)
{
    // Both calls use the same twelve rows, so the two pictures differ only by their windows.
    shootCheckList<FrmRptRealAndIdealSpeed>(shooter, QStringLiteral("FrmRptRealAndIdealSpeed"), day);
    shootCheckList<FrmSupportBatch>(shooter, QStringLiteral("FrmSupportBatch"), day);
}

// The sudden acceleration and deceleration map dialog as the batch menu opens it.
void shootAccDecMap(Shooter& shooter, const QDate& day)
{
    BatchDialogFrame::SetTodayFunction([day] { return day; });
    putAway(shooter.shoot(QStringLiteral("FrmBatchAcDeCelerationMap"), []() -> QWidget* {
        auto* w = new FrmBatchAcDeCelerationMap;
        w->setAttribute(Qt::WA_DeleteOnClose);
        return w;
    }));
    BatchDialogFrame::SetTodayFunction(nullptr);
}

// The overall ranking window as the menu opens it, and the first preview page of a ranking
// of eight sample drivers for the demo month.
void shootPointRanking(Shooter& shooter, const QDate& day)
{
    putAway(shooter.shoot(QStringLiteral("FrmBatchPointRank"), []() -> QWidget* {
        auto* w = new FrmBatchPointRank;
        w->setAttribute(Qt::WA_DeleteOnClose);
        w->setProperty("SetMode", 1);
        return w;
    }));
    const QString name = QStringLiteral("PointRankingPreview");
    // Checked here so that the sample workbook is not built and filled when only the window above
    // is asked for.
    if (!shooter.wanted(name))
        return;
    static std::unique_ptr<Workbook> shown;   // outlives the preview window
    // The rows are written into a clone, which leaves the template itself unfilled.
    shown = PointRankingTemplate()->clone();
    QueryCondition period;
    SetRankingPeriod(period, day, QDate::currentDate());
    RankingHeading h;
    h.FromDate = period.FromDate;
    h.ToDate = period.ToDate;
    h.PeriodCaption = RankingPeriodCaption(period.FromDate);
    h.ReportType = QStringLiteral("標準");
    h.BelongData = 1;
    h.BelongName = QStringLiteral("本社");
    // Taken from the real clock and not from the demo day, as is the second date given to the
    // period above.
    h.Today = QDate::currentDate();
    // Both end days count: 1 to 31 May are 30 days apart, which gives 31.
    const int days = int(period.FromDate.date().daysTo(period.ToDate.date())) + 1;
    QVector<PointRankRow> rows(1);
    // Fractions of 1. The first two differ only beyond one decimal of a percentage: 85.34 and
    // 85.26 both round to 85.3.
    const float totals[] = {0.8534f, 0.8526f, 0.912f, 0.774f, 0.661f, 0.7015f, 0.588f, 0.8249f};
    for (int i = 0; i < 8; ++i) {
        PointRankRow r;
        r.DriverID = i + 1;
        r.DriverName = QStringLiteral("乗務員 %1").arg(QChar(0x3042 + 2 * i));
        r.Retired = i == 6;
        r.ClassKey = -1;
        r.Total = totals[i];
        r.GradeText = QStringLiteral("A");
        // The drivers at i = 2 and 5 get no earlier result. For the others the sign alternates: i
        // = 0 had 0.8744 and has dropped to 0.8534, i = 1 had 0.8316 and has risen to 0.8526.
        if (i % 3 != 2) {
            r.PrevTotal = totals[i] - 0.021f * (i % 2 ? 1 : -1);
            r.PrevGradeText = QStringLiteral("A");
        }
        // A period longer than 31 days is cut to its first 31. The test leaves out two
        // neighbouring days in every seven, one day earlier for each next driver: for i = 0 these
        // are days 1, 7, 8, 14, 15 and so on.
        for (int k = 0; k < days && k < 31; ++k)
            if ((k + i) % 7 != 0 && (k + i) % 7 != 6) {
                r.DayEvaluated[size_t(k)] = true;
                // The day's score is the total in percent moved by -5 to +5, with the fraction cut
                // off. For i = 0 and k = 1 it is 85.34 + 7 - 5 = 87.34, stored as 87. With these
                // totals it stays between 53 and 96.
                r.DayScore[size_t(k)] = qint16(totals[i] * 100 + ((k * 7 + i * 3) % 11) - 5);
            }
        rows.append(r);
    }
    // The braces clear all flags first; only the first class is then switched on.
    PointRankClassFlags flags{};
    flags[0] = true;
    FillRankingWorkbook(*shown, h, flags, rows);
    putAway(shooter.shoot(name, []() -> QWidget* {
        auto* w = new WorkbookPreviewDialog(*shown, SheetsToPresent(*shown, {}));
        w->setAttribute(Qt::WA_DeleteOnClose);
        w->resize(1100, 800);
        return w;
    }));
}

// The first printed page of the daily report: the truck template laid out from data sheets
// filled as the report fills them.
void shootDailyReportPage(Shooter& shooter)
{
    const QString name = QStringLiteral("DailyReport");
    if (!shooter.wanted(name))
        return;
    using namespace DailyReport;
    RegisterDailyReportTemplates();
    // Sheet3 is given only the path of the graph picture, so this folder must outlive the layout
    // and painting of the page.
    QTemporaryDir graphs;
    const std::unique_ptr<Workbook> book = BuildDailyReportTemplate(DailyReportStyle::Speed, kGpsReportDefinition);
    Worksheet& s2 = book->sheet(QStringLiteral("Sheet2"));
    Worksheet& s3 = book->sheet(QStringLiteral("Sheet3"));
    const QDateTime start(QDate(2024, 5, 6), QTime(8, 40));
    const QDateTime end = start.addSecs(2 * 3600 + 35 * 60);

    // A speed graph page as the report draws it: hours 8 to 11, a line every hour, the speed
    // of a made-up drive. (The report's own drawing cannot share this program's headers.)
    QImage graph(3625, 396, QImage::Format_RGB32);
    // A new QImage holds undefined pixels until it is filled.
    graph.fill(Qt::white);
    {
        // The painter lives in its own block so that it has finished with the graph before the
        // file is saved.
        QPainter g(&graph);
        g.setPen(QPen(Qt::black, 3));
        const double left = 130, right = 3600, top = 20, bottom = 370;
        g.drawRect(QRectF(left, top, right - left, bottom - top));
        QFont font(QStringLiteral("Noto Sans CJK JP"));
        font.setPixelSize(56);
        g.setFont(font);
        for (int h = 0; h <= 3; ++h) {
            const double x = left + (right - left) * h / 3;
            g.setPen(QPen(QColor(160, 160, 160), 2));
            g.drawLine(QPointF(x, top), QPointF(x, bottom));
            g.setPen(Qt::black);
            g.drawText(QRectF(x + 8, bottom - 64, 200, 60), Qt::AlignLeft, QStringLiteral("%1:00").arg(8 + h));
        }
        for (int v = 20; v <= 100; v += 20) {
            // The axis runs from 0 to 120 over 350 pixels and y grows downwards: 60 lies at 370 -
            // 175 = 195.
            const double y = bottom - (bottom - top) * v / 120;
            g.setPen(QPen(QColor(200, 200, 200), 2, Qt::DotLine));
            g.drawLine(QPointF(left, y), QPointF(right, y));
            g.setPen(Qt::black);
            g.drawText(QRectF(0, y - 30, left - 8, 60), Qt::AlignRight | Qt::AlignVCenter, QString::number(v));
        }
        QPolygonF line;
        const int seconds = int(start.secsTo(end));
        // Offset of the start from the first hour line, 40 minutes or 2400 seconds. Only the
        // minutes are used, so the start must stay in the hour at which the axis begins. The first
        // point lies at 2400 / 10800 of the width, x about 901.
        const int from = start.time().minute() * 60;
        for (int i = 0; i <= seconds; i += 10) {
            // The drive is cut into legs of 15 minutes: the first minute climbs from 0 to cruising
            // speed and the last falls back to 0, so 30 seconds after a leg starts or before it
            // ends the speed is half the cruise. The two sine waves keep the cruise between 23 and
            // 61.
            const double leg = std::fmod(i, 900.0);
            const double cruise = 42 + 14 * std::sin(i / 700.0) + 5 * std::sin(i / 37.0);
            const double v = leg < 60 ? cruise * leg / 60 : leg > 840 ? cruise * (900 - leg) / 60 : cruise;
            line << QPointF(left + (right - left) * (from + i) / (3 * 3600.0), bottom - (bottom - top) * v / 120);
        }
        g.setPen(QPen(QColor(0, 96, 192), 5));
        g.drawPolyline(line);
    }
    const QString prefix = QDir(graphs.path()).filePath(QStringLiteral("Speed1_"));
    // A failed save gives 0, and the graph entry is then left out further down instead of ending
    // the shot.
    const int files = graph.save(prefix + QStringLiteral("1.bmp"), "BMP") ? 1 : 0;

    // Two rows of 46 fields; whatever is not set below keeps the dash. The index is one less than
    // the sheet column, so first[4] lands in column 5.
    QVariantList first(46, QStringLiteral("'-")), second(46, QStringLiteral("'-"));
    first[0] = 1;
    first[1] = start.toString(QStringLiteral("yyyy/MM/dd"));
    first[2] = 3;
    first[3] = 1203;
    first[4] = start;
    first[5] = end;
    first[6] = 1;
    first[7] = 86.4;
    // The leading time repeats the third entry of the times list below and should change with it.
    first[12] = QStringLiteral("02:21:30,2,1,87.5,B,停止線の手前で確実に止まりましょう。");
    first[13] = QStringLiteral("00:14:10");
    first[14] = QStringLiteral("00:03:20");
    first[15] = 23.5;
    first[16] = 3;
    first[17] = 4;
    first[20] = 68;
    first[23] = 31.2;
    first[24] = 28.0;
    first[25] = 4.1;
    // Some figures appear more than once and must agree: the 23.5 here is also in first[15] and in
    // grid[1][6] below.
    first[34] = QStringLiteral("23.5% (5回)");
    first[35] = 2.4;
    first[36] = 6.8;
    // These waves come back rounded to two decimals in the Sheet3 grid: 0.142 as 0.14, then 0.201,
    // 0.156, 0.118 and 0.097 as 0.20, 0.16, 0.12 and 0.10.
    first[40] = QStringLiteral("0.142");
    first[41] = QStringLiteral("0.201");
    first[42] = QStringLiteral("0.156");
    first[43] = QStringLiteral("0.118");
    first[44] = QStringLiteral("0.097");
    first[45] = QStringLiteral("---");
    second[0] = QStringLiteral("12");
    second[1] = QStringLiteral("山田 太郎");
    // The times add up: 02:21:30 + 00:18:00 + 00:10:30 = 02:50:00, and with 00:15:00 more that is
    // the 03:05:00 in front. They fill second[2] to second[11].
    const QStringList times{QStringLiteral("03:05:00"), QStringLiteral("02:50:00"), QStringLiteral("02:21:30"),
                            QStringLiteral("00:18:00"), QStringLiteral("00:00:00"), QStringLiteral("00:10:30"),
                            QStringLiteral("00:15:00"), QStringLiteral("00:00:00"), QStringLiteral("00:00:00"),
                            QStringLiteral("00:00:00")};
    for (int i = 0; i < 10; ++i)
        second[2 + i] = times[i];
    second[25] = QStringLiteral("1");
    second[26] = QStringLiteral("本社営業所");
    second[30] = QStringLiteral("3");
    second[35] = QStringLiteral("品川100あ12-34");
    second[36] = 23.1;
    s2.setValues(1, 1, {first, second});
    // Three events in rows 6 to 8, in time order and within the drive from 08:40 to 11:15.
    s2.setValues(6, 1, {{QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("急加速"),
                         QStringLiteral("2024/05/06 09:12:40"), QStringLiteral("東京都品川区東品川二丁目"), QStringLiteral("0")},
                        {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("急減速"),
                         QStringLiteral("2024/05/06 10:03:05"), QStringLiteral("東京都大田区平和島一丁目"), QStringLiteral("0")},
                        {QStringLiteral("1"), QStringLiteral("3"), QStringLiteral("一時停止"),
                         QStringLiteral("2024/05/06 10:41:55"), QStringLiteral("本社営業所"), QStringLiteral("0")}});

    // Four rows by 17 columns: score, measured value, grade and comment. It is written from row 2
    // down, so grid[0] becomes sheet row 2; cells without an entry keep the dashes.
    QList<QVariantList> grid(4, QVariantList(17, QStringLiteral("'--")));
    const QList<std::tuple<int, double, const char*, const char*>> items{
        {0, 78, "A", "波状運転は少なく、なめらかな運転です。"},
        {3, 64, "B", "急な加速・減速がありました。早めのアクセル操作を心がけましょう。"},
        {4, 82, "A", "速度の分布は基準に近い運転です。"},
        {6, 55, "C", "停車中のアイドリングが長めです。"},
        {12, 71, "B", "全体として安定した運転です。"}};
    for (const auto& [column, score, grade, comment] : items) {
        grid[0][column] = score;
        grid[2][column] = QString::fromUtf8(grade);
        grid[3][column] = QString::fromUtf8(comment);
    }
    grid[1][0] = QStringLiteral("0.14");
    grid[1][3] = QStringLiteral("7");
    grid[1][6] = QStringLiteral("23.5");
    const double bands[4] = {0.20, 0.16, 0.12, 0.10};
    // The last four columns, 13 to 16, take scores 60, 70, 80 and 90 with grades B, B, A, A; their
    // comment row keeps the dashes.
    for (int b = 0; b < 4; ++b) {
        grid[0][13 + b] = 60 + 10 * b;
        grid[1][13 + b] = QString::number(bands[b], 'f', 2);
        grid[2][13 + b] = b < 2 ? QStringLiteral("B") : QStringLiteral("A");
    }
    s3.setValues(2, 1, grid);
    // Shares of the speed bands from slowest to fastest, 10 km/h each with the last one open. Each
    // of the two arrays adds up to 1, which a change to one entry has to preserve.
    const double actual[11] = {0, 0, 0, 0.01, 0.04, 0.12, 0.22, 0.25, 0.16, 0.09, 0.11};
    const double ideal[11] = {0, 0, 0, 0.02, 0.06, 0.15, 0.24, 0.22, 0.14, 0.08, 0.09};
    for (int c = 1; c <= 11; ++c) {
        // The sheet runs from fast to slow, so column 1 takes band 10 and column 11 band 0. Column
        // 2 is band 9 with the limit 100 - 0 = 100, column 11 ends at 100 - 90 = 10.
        const int band = 11 - c;
        // Single-digit shares are padded with two spaces below to line up with the others: 0.09
        // becomes "  9.00%)" and 0.12 "12.00%)".
        const QString share = QString::number(actual[band] * 100, 'f', 2) + QStringLiteral("%)");
        s3.setValue(6, c, c == 1 ? QStringLiteral("100km/h～ (") + share
                                 : QStringLiteral("～%1km/h (%2").arg(100 - 10 * (c - 2)).arg(actual[band] < 0.0995 ? QStringLiteral("  ") + share : share));
        s3.setValue(7, c, actual[band]);
        s3.setValue(8, c, ideal[band]);
    }
    s3.setValues(9, 1, {{3.1, 2.6, 3.3, 2.2}});
    if (files > 0)
        s3.setValues(1, 1, {{QString(), QString(), QString(), files, 3, prefix}});
    // Must follow the block above, which starts at column 1 with an empty string and would
    // otherwise overwrite this value.
    s3.setValue(1, 1, QStringLiteral("1"));

    // Called once the data of both sheets are in place; sheet 1, the one painted, comes last.
    ListReport::ActivateSheet(*book, 2, true);
    ListReport::ActivateSheet(*book, 1, true);
    const Worksheet& print = book->sheet(1);
    SheetPainter painter(print);
    const QPageLayout layout = painter.pageLayout();
    const double dpi = 110;
    const QRectF paper = layout.fullRect(QPageLayout::Point);
    // Points are 1/72 inch, so the size is scaled by 110 / 72: an A4 portrait page of 595 by 842
    // points would give 909 by 1286 pixels.
    QImage page(qRound(paper.width() * dpi / 72), qRound(paper.height() * dpi / 72), QImage::Format_RGB32);
    page.fill(Qt::white);
    QPainter p(&page);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    // After this scaling the painter works in points. The shift to the printable area has to come
    // second, because its offset is in points too.
    p.scale(dpi / 72, dpi / 72);
    p.translate(layout.paintRect(QPageLayout::Point).topLeft());
    painter.paintPage(p, 0);
    // Painting is ended explicitly so that the image is complete and released before it is saved.
    p.end();
    // There is no window to shoot here, so the file name is resolved and the saved and failed
    // counts are kept by hand. The lookup uses the lower-case shot name and falls back to the
    // plain name when the request gave no other.
    const QString file = QDir(shooter.folder).filePath(shooter.only.value(name.toLower(), name) + QStringLiteral(".png"));
    if (page.save(file)) {
        ++shooter.saved;
        err() << "saved " << file << " (" << page.width() << "x" << page.height() << ")\n";
    } else {
        err() << name << ": could not save " << file << "\n";
        ++shooter.failed;
    }
}

} // namespace shots
