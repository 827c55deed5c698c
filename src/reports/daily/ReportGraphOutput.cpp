/*
 * Turns the sample sets of a daily report into numbered bitmap files and writes rows on a graph
 * sheet that tell how many pictures a set has and under which path prefix. The two output
 * functions share one pattern: pick the sets, give each picked set a block of ten sheet rows, size
 * the shared surface, let the drawing functions save the pictures, then fill the block's first
 * used row. The small time helpers turn a recording's start and end into the axis length. Element
 * 0 of the sets, trips and episodes is skipped throughout.
 */
#include "reports/daily/ReportGraphOutput.h"

#include "core/FileHelpers.h"
#include "reports/daily/ReportDivergenceGraphs.h"
#include "reports/daily/ReportGraphFrame.h"
#include "reports/daily/ReportSpeedGraphs.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace DailyReport {

namespace {

// Episode cells run from H to at most L.
constexpr int kMaxEpisodeCells = 5;

QDateTime TruncatedToHour(const QDateTime& t)
{
    return QDateTime(t.date(), QTime(t.time().hour(), 0), t.timeSpec());
}

QDateTime TruncatedToMinute(const QDateTime& t)
{
    return QDateTime(t.date(), QTime(t.time().hour(), t.time().minute()), t.timeSpec());
}

// Counts clock hours crossed rather than time elapsed: 08:59 to 09:01 gives 1, 08:01 to 08:59
// gives 0. The result is negative when the end lies in an earlier hour than the start.
qint64 HourBoundaries(const QDateTime& start, const QDateTime& end)
{
    return TruncatedToHour(start).secsTo(TruncatedToHour(end)) / 3600;
}

// Both times must be valid as well, because the axis length is worked out from them.
bool HasSamples(const ReportSampleSet& set)
{
    // Element 0 is the placeholder.
    return set.Speed.size() > 1 && set.RecStart.isValid() && set.RecEnd.isValid();
}

// The graph folder, made when missing; the pictures simply fail to save when it cannot be.
QString PrepareGraphFolder()
{
    const QString folder = GetReportGraphFolder();
    if (!QFileInfo(folder).isDir())
        QDir().mkpath(folder);
    return folder;
}

// The surface at the height a graph family draws on; another image only when the height
// changes.
void SetSurfaceHeight(QImage& surface, int heightTwips)
{
    const QSize size(GraphTwipsToPixels(kGraphWidthTwips), GraphTwipsToPixels(heightTwips));
    // Saving swaps the surface for a fresh image of the same size and format, so this test still
    // holds after a save and the image is reused from set to set.
    if (surface.size() == size && surface.format() == QImage::Format_RGB32)
        return;
    // Dropping this reference first lets the old pixels go before the new image is allocated,
    // unless a kept picture still shares them.
    surface = QImage();
    surface = NewReportGraphImage(heightTwips);
}

} // namespace

QString GetReportGraphFolder()
{
    return QDir(GetCommonAppDataPath()).filePath(QStringLiteral("QUORBA/Gavrel"));
}

void DeleteReportGraphs()
{
    // This also waits for bitmaps still being written, so no helper thread is working on a file
    // while it is deleted below.
    ForgetGraphPictures();
    const QDir folder(GetReportGraphFolder());
    if (!folder.exists())
        return;
    const QFileInfoList files = folder.entryInfoList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QFileInfo& f : files) {
        if (f.suffix().compare(QLatin1String("bmp"), Qt::CaseInsensitive) != 0)
            continue;
        QFile file(f.absoluteFilePath());
        // A read-only file cannot be removed on Windows, so the owner's write permission is added
        // first.
        file.setPermissions(file.permissions() | QFileDevice::WriteOwner);
        file.remove();
    }
}

// Upper limits are inclusive: a span of 20 minutes gets a tick each minute, 21 gets one every 10.
int CoachTickMinutes(int spanMinutes)
{
    if (spanMinutes < 0)
        return 60;
    if (spanMinutes <= 20)
        return 1;
    if (spanMinutes <= 120)
        return 10;
    if (spanMinutes <= 240)
        return 20;
    if (spanMinutes <= 360)
        return 30;
    return 60;
}

int CoachSpanMinutes(const QDateTime& start, const QDateTime& end)
{
    // The test is on hours crossed, so 08:59 to 08:01 the next day already counts as a full day.
    if (HourBoundaries(start, end) >= 24)
        return 1440;
    // Seconds are cut off before subtracting, and the 2 extra minutes leave room around the
    // recording: 08:10:50 to 08:12:05 gives 2 + 2 = 4.
    return int(TruncatedToMinute(start).secsTo(TruncatedToMinute(end)) / 60) + 2;
}

// Hours run from the start's whole hour, and a begun last hour counts in full: 08:20 to 10:00:00
// gives 2, to 10:00:01 gives 3.
int SpeedPageHours(const QDateTime& start, const QDateTime& end)
{
    const qint64 hours = HourBoundaries(start, end);
    if (hours >= 24)
        return 24;
    return int(hours) + ((end.time().minute() != 0 || end.time().second() != 0) ? 1 : 0);
}

// Blocks count from 1 and lie ten rows apart; report kinds from 1 on start one row lower. Block 3
// is row 21 for kind 0 and row 22 for kind 1.
int GraphBlockRow(int block, qint32 reportKind)
{
    return 10 * (block - 1) + (reportKind >= 1 ? 2 : 1);
}

QString ReportGraphDescriptor(const IdealSpeedReportSettings& s)
{
    return QStringLiteral("%1,%2,%3-%4")
        .arg(s.GraphChoice)
        .arg(s.WorstTotalFlg ? 1 : 0)
        .arg(s.KairiHabaLow)
        .arg(s.KairiHabaHigh);
}

// The number is the set's index, not its block, so skipped sets cause no clash. Picture 1 of set 3
// ends in Speed3_1.bmp.
QString ReportGraphPrefix(int setIndex)
{
    return GetReportGraphFolder() + QStringLiteral("/Speed") + QString::number(setIndex) + QLatin1Char('_');
}

void OutputCoachGraphs(Worksheet& graphSheet, QImage& surface, const std::vector<ReportTrip>& trips,
                       const std::vector<ReportSampleSet>& sets, qint32 reportKind, qint32 driverFilter)
{
    // Stands outside the try block, so the wait for unfinished bitmaps on return also happens
    // after a WorkbookError.
    const GraphWriteScope writes;
    try {
        PrepareGraphFolder();
        SetSurfaceHeight(surface, kTallGraphHeightTwips);
        int block = 0;
        for (std::size_t i = 1; i < sets.size(); ++i) {
            const ReportSampleSet& set = sets[i];
            if (driverFilter > 0 && set.DriverID != driverFilter)
                continue;
            qint32 maxSpeed = 0;
            bool found = false;
            for (std::size_t t = 1; t < trips.size(); ++t) {
                if (trips[t].ID == set.GeneralID) {
                    maxSpeed = trips[t].MaxSpeed;
                    found = true;
                    break;
                }
            }
            // A set without a matching trip, or whose trip has maximum speed 0, uses up no block.
            // A set that merely lacks samples does, and its rows stay unwritten.
            if (!found || maxSpeed == 0)
                continue;
            ++block;
            if (!HasSamples(set))
                continue;
            const int span = CoachSpanMinutes(set.RecStart, set.RecEnd);
            const QString prefix = ReportGraphPrefix(int(i));
            const int files =
                DrawCoachGraph(surface, prefix, set, span, maxSpeed, CoachTickMinutes(span));
            if (files > 0) {
                const int r = GraphBlockRow(block, reportKind);
                graphSheet.setValues(QStringLiteral("A%1:F%1").arg(r),
                                     QList<QVariantList>{QVariantList{QString(), QString(), QString(), files, span, prefix}});
            }
        }
    } catch (const WorkbookError&) {
        // Rows written so far stay; the report goes on without the rest.
    }
}

void OutputSpeedGraphs(Worksheet& graphSheet, QImage& surface, const std::vector<ReportSampleSet>& sets,
                       qint32 reportKind, qint32 driverFilter)
{
    ReportRunState& run = TheReportRun();
    IdealSpeedReportSettings& ideal = run.IdealSpeedReport;
    const GraphWriteScope writes;
    try {
        PrepareGraphFolder();
        const bool divergence = ideal.IdealGraphWanted;
        SetSurfaceHeight(surface, divergence ? kTallGraphHeightTwips : kSpeedGraphHeightTwips);
        const QString descriptor = ReportGraphDescriptor(ideal);
        // With WorstTotalFlg set, block 1 is left free and the first picked set goes to block 2.
        int block = ideal.WorstTotalFlg ? 1 : 0;
        for (std::size_t i = 1; i < sets.size(); ++i) {
            const ReportSampleSet& set = sets[i];
            if (driverFilter > 0 && set.DriverID != driverFilter)
                continue;
            if (ideal.IdealSpeedReportMode && set.TruckID != run.ReportTruckID)
                continue;
            ++block;
            if (!HasSamples(set))
                continue;
            const int hours = SpeedPageHours(set.RecStart, set.RecEnd);
            const QString prefix = ReportGraphPrefix(int(i));
            const int r = GraphBlockRow(block, reportKind);
            int files = 0;
            int span = hours;
            if (divergence) {
                int speedFiles = 0;
                // The speed page needs the lower surface, so the height is switched for it and put
                // back before the divergence pictures are drawn.
                if (ideal.GraphChoice == 3) {
                    SetSurfaceHeight(surface, kSpeedGraphHeightTwips);
                    speedFiles = DrawSpeedGraph(surface, prefix, set, hours);
                    SetSurfaceHeight(surface, kTallGraphHeightTwips);
                }
                files = DrawDivergenceGraphs(surface, prefix, set, ideal.Scale);
                // Without episodes the speed page alone is the set's picture.
                if (files == 0 && speedFiles > 0)
                    files = 1;
                span = ideal.Scale;
            } else {
                files = DrawSpeedGraph(surface, prefix, set, hours);
            }
            if (files > 0) {
                QVariantList row{QString(), QString(), QString(), files, span, prefix};
                // In divergence mode G is filled even when there is no descriptor to show, which
                // keeps the episode cells starting at H.
                if (ideal.IdealSpeedReportMode || divergence)
                    row << (ideal.IdealSpeedReportMode ? QVariant(descriptor) : QVariant(QString()));
                if (divergence) {
                    // The count is also held to the elements present besides the placeholder; an
                    // empty list gives -1 and the loop does not run.
                    const int episodes = std::min({set.EpisodeCount, kMaxEpisodeCells,
                                                   int(set.Episodes.size()) - 1});
                    for (int e = 1; e <= episodes; ++e) {
                        const DivergenceEpisode& ep = set.Episodes[std::size_t(e)];
                        QString cell = ep.GraphStart.toString(QStringLiteral("yyyy/MM/dd HH:mm:ss"));
                        if (ideal.Address)
                            cell += QLatin1Char(',') + ep.PeakAddress;
                        row << cell;
                    }
                }
                // The range must be as wide as the row: 6 cells end at F, 7 at G, and 7 plus five
                // episodes at L.
                const QString last = QString(QChar(char16_t(u'A' + row.size() - 1)));
                graphSheet.setValues(QStringLiteral("A%1:%2%3").arg(r).arg(last).arg(r), QList<QVariantList>{row});
                if (ideal.GraphChoice == 2 && set.EpisodeCount != 0)
                    ideal.GraphPrinted = true;
            } else if (divergence) {
                // With no picture drawn, prefix and descriptor are still written, while the count
                // and span cells are left untouched.
                graphSheet.setValues(QStringLiteral("F%1:F%1").arg(r), QList<QVariantList>{QVariantList{prefix}});
                graphSheet.setValues(QStringLiteral("G%1:G%1").arg(r), QList<QVariantList>{QVariantList{descriptor}});
            }
        }
    } catch (const WorkbookError&) {
        // Rows written so far stay; the report goes on without the rest.
    }
}

} // namespace DailyReport
