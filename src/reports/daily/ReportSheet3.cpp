/*
 * Fills a worksheet with one evaluation block per shown report row. For each block
 * WriteReportSheet3 writes a four-row grid built in memory by BlockGrid, then calls
 * WriteSpeedBandRows and WriteScoreRow for the rows under it. Those two catch their own write
 * errors, so only a failed descriptor or grid write ends the loop. The row filter and the comment
 * lookup also serve the trip data sheet, which keeps both sheets on the same selection. Several
 * choices come from TheReportRun, which must be set up before the writers run.
 */
#include "reports/daily/ReportSheet3.h"

#include "core/ValueConverters.h"
#include "platformgui/Workbook.h"
#include "reports/daily/ReportRunState.h"

#include <exception>

namespace DailyReport {

namespace {

// The speed band rows start at r + 4, directly below this grid, so a fifth grid row would collide
// with them.
constexpr int kGridRows = 4;
constexpr int kGridColumns = 17;   // A..Q
// Must equal the element count FoldSpeedBands returns, because WriteSpeedBandRows uses it to index
// those vectors from the back.
constexpr int kBandColumns = 11;   // A..K

// A single-precision value as the sheet shows it (70, not 69.9999981).
QVariant Single(float value)
{
    return QString::number(double(value), 'g', 7).toDouble();
}

QString Placeholder() { return QString::fromLatin1(kSheet3Placeholder); }

// One item's column of the grid: score, measured value, grade, comment.
void PutItem(QList<QVariantList>& grid, int column, const ItemScore& score, const QVariant& measured,
             const QVariant& comment)
{
    // Scores are fractions, shown times 100. An invalid QVariant leaves the placeholder standing,
    // but an empty QString is a valid one: with an empty comment list the comment cell becomes
    // blank and does not keep "--".
    const int c = column - 1;
    grid[0][c] = Single(score.Score * 100.0f);
    if (measured.isValid())
        grid[1][c] = measured;
    grid[2][c] = score.Grade;
    if (comment.isValid())
        grid[3][c] = comment;
}

QList<QVariantList> BlockGrid(const ReportTrip& t, const QStringList& comments)
{
    QList<QVariantList> grid(kGridRows, QVariantList(kGridColumns, Placeholder()));
    const auto& s = t.Scores;
    // For these five items the score slot and the comment item share one number, 4 to 8; only the
    // target column differs.
    PutItem(grid, 1, s[4], FormatFixed(t.WaveIndex[0], 2), CommentCellText(comments, 4, s[4].Grade));
    PutItem(grid, 4, s[5], QString::number(qint32(t.Acceleration) + qint32(t.Deceleration)),
            CommentCellText(comments, 5, s[5].Grade));
    PutItem(grid, 5, s[6], {}, CommentCellText(comments, 6, s[6].Grade));
    PutItem(grid, 7, s[7], FormatFixed(double(t.Idling), 1), CommentCellText(comments, 7, s[7].Grade));
    PutItem(grid, 13, s[8], {}, CommentCellText(comments, 8, s[8].Grade));
    // Bands 20..80 in N..Q, each from its own score slot; a band without an index keeps "--".
    const int bandScore[4] = {3, 2, 1, 0};
    // Zero is a valid index and is written. If WaveIndex[2] is negative, the four cells of column
    // O keep "--".
    for (int b = 0; b < 4; ++b)
        if (t.WaveIndex[size_t(b + 1)] >= 0)
            PutItem(grid, 14 + b, s[size_t(bandScore[b])], FormatFixed(t.WaveIndex[size_t(b + 1)], 2), {});
    return grid;
}

// "2,0,10-20": the graph choice, the totals switch and the divergence band of the batch.
QString IdealSpeedDescriptor(const IdealSpeedReportSettings& s)
{
    return QString::number(s.GraphChoice) + QLatin1Char(',') + (s.WorstTotalFlg ? QLatin1Char('1') : QLatin1Char('0'))
         + QLatin1Char(',') + QString::number(s.KairiHabaLow) + QLatin1Char('-') + QString::number(s.KairiHabaHigh);
}

} // namespace

qint32 Sheet3BlockRow(qint32 block, qint32 reportKind)
{
    // Block 1 starts at row 12, or at row 13 when reportKind is 1 or more. The start is never row
    // 1, which leaves room above for the descriptor.
    return 10 * block + (reportKind >= 1 ? 3 : 2);
}

bool IsReportRowShown(const std::vector<ReportTrip>& trips, size_t index, qint32 driverFilter)
{
    // The caller must pass an index below trips.size(); it is not checked here.
    const ReportTrip& t = trips[index];
    // The driver filter covers the totals row too, while the vehicle test below exempts index 0. A
    // filter of 0 or less lets every driver through.
    if (driverFilter > 0 && t.Driver.DriverID != driverFilter)
        return false;
    const ReportRunState& run = TheReportRun();
    if (run.IdealSpeedReport.IdealSpeedReportMode && index != 0 && t.TruckID != run.ReportTruckID)
        return false;
    return true;
}

qint32 WriteReportSheet3(Worksheet& sheet, const std::vector<ReportTrip>& trips, const QStringList& comments,
                         qint32 reportKind, qint32 driverFilter)
{
    if (trips.empty())
        return 0;
    const IdealSpeedReportSettings& ideal = TheReportRun().IdealSpeedReport;
    qint32 blocks = 0;
    // `blocks` sets the position on the sheet and includes the totals block; `tripBlocks` is the
    // result and leaves it out. WriteReportEvents counts the same way, adding the totals block to
    // its blocksBefore itself.
    qint32 tripBlocks = 0;
    try {
        for (size_t i = ideal.WorstTotalFlg ? 0 : 1; i < trips.size(); ++i) {
            if (!IsReportRowShown(trips, i, driverFilter))
                continue;
            const ReportTrip& t = trips[i];
            const qint32 r = Sheet3BlockRow(blocks, reportKind);
            // In the ideal-speed batch the descriptor goes to column G of the row just above the
            // block.
            if (ideal.IdealSpeedReportMode)
                sheet.setValue(r - 1, 7, IdealSpeedDescriptor(ideal));
            sheet.setValues(QStringLiteral("A%1:Q%2").arg(r).arg(r + kGridRows - 1), BlockGrid(t, comments));
            // For a block at row 2, the grid takes rows 2-5, the speed bands 6-8 and the scores 9.
            WriteSpeedBandRows(sheet, t, r + 4);
            WriteScoreRow(sheet, t, r + 7);
            ++blocks;
            if (i != 0)
                ++tripBlocks;
        }
    } catch (const std::exception&) {
        return 0;
    }
    return tripBlocks;
}

qint32 GetCommentIndex(const QStringList& comments, qint32 item, const QString& grade)
{
    // An empty list also gives 0, which is no valid index there, so callers must test for that
    // first, as CommentCellText does.
    const qint32 upper = qint32(comments.size()) - 1;
    if (upper <= 0)
        return 0;
    qint32 index = 0;
    switch (item) {
    case 5: index = 5; break;
    case 7: index = 10; break;
    case 6: index = 20; break;
    case 9: index = 25; break;
    case 8: index = 30; break;
    default: index = 0; break;
    }
    static const QStringList grades{QStringLiteral("EX"), QStringLiteral("A"), QStringLiteral("B"),
                                    QStringLiteral("C"), QStringLiteral("D")};
    const qsizetype g = grades.indexOf(grade);
    if (g >= 0)
        index += qint32(g) + 1;
    return index > upper ? 0 : index;
}

QString CommentCellText(const QStringList& comments, qint32 item, const QString& grade)
{
    if (comments.isEmpty())
        return QString();
    QString text = comments[GetCommentIndex(comments, item, grade)];
    return text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

std::vector<float> FoldSpeedBands(std::span<const float> shares)
{
    std::vector<float> out(11, 0.0f);
    // Bins 3 to 11 move to 1 to 9 and three bins are summed at each end, so the total share is
    // unchanged.
    if (shares.size() == 15) {
        out[0] = shares[0] + shares[1] + shares[2];
        for (size_t j = 1; j <= 9; ++j)
            out[j] = shares[j + 2];
        out[10] = shares[12] + shares[13] + shares[14];
        return out;
    }
    // A shorter input is padded with zeros and a longer one cut off; 11 bins pass through
    // unchanged.
    for (size_t j = 0; j < out.size() && j < shares.size(); ++j)
        out[j] = shares[j];
    return out;
}

void WriteSpeedBandRows(Worksheet& sheet, const ReportTrip& trip, qint32 row)
{
    // One flag picks the actual shares, the target shares and the top speed, so the three rows
    // describe the same kind of road.
    const bool highway = trip.IsHighway;
    const std::vector<float> actual =
        highway ? FoldSpeedBands(trip.SpeedDistHi) : FoldSpeedBands(trip.SpeedDistLo);
    const std::vector<float> ideal =
        highway ? FoldSpeedBands(trip.TripCriterion.SpdHi) : FoldSpeedBands(trip.TripCriterion.SpdLo);
    const int top = highway ? 120 : 100;
    try {
        for (int k = 1; k <= kBandColumns; ++k) {
            // Bins run from slow to fast and the columns the other way: column A takes bin 10,
            // column K bin 0. On a highway K is labelled up to 30 km/h, which is the folded 0-30
            // bin; otherwise up to 10 km/h.
            const size_t j = size_t(kBandColumns - k);
            QString label = k == 1 ? QString::number(top) + QStringLiteral("km/h～ (")
                                   : QStringLiteral("～") + QString::number(top - 10 * (k - 2)) + QStringLiteral("km/h (");
            // Two blanks line single-digit percentages up under the two-digit ones.
            if (double(actual[j]) < 0.0995)
                label += QStringLiteral("  ");
            label += FormatFixed(double(actual[j]) * 100.0, 2) + QStringLiteral("%)");
            sheet.setValue(row, k, label);
            // The label shows the share as a percentage, this cell the plain fraction: 0.125 next
            // to "12.50%".
            sheet.setValue(row + 1, k, Single(actual[j]));
            sheet.setValue(row + 2, k, ideal[j] > 1.0f ? QVariant(1) : Single(ideal[j]));
        }
    } catch (const std::exception&) {
    }
}

void WriteScoreRow(Worksheet& sheet, const ReportTrip& trip, qint32 row)
{
    // Slots of the usual layout in column order, the same numbers BlockGrid uses. In the coaching
    // list below, 2 and 3 are the slots BlockGrid takes for the 40 and 20 bands.
    static const size_t kUsual[4] = {4, 5, 6, 7};
    static const size_t kCoach[4] = {10, 11, 2, 3};
    const size_t* items = TheReportRun().DrivingCoachTemplate ? kCoach : kUsual;
    try {
        // Multiplying by 4 puts a fraction on a scale of 0 to 4: 0.75 becomes 3.
        for (int c = 0; c < 4; ++c)
            sheet.setValue(row, c + 1, Single(trip.Scores[items[c]].Score * 4.0f));
    } catch (const std::exception&) {
    }
}

} // namespace DailyReport
