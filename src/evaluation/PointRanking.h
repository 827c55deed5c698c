#pragma once
// The overall evaluation ranking: every driver of one calendar month evaluated twice (the
// month, day by day, and the month before), then sorted by the month's total, given
// competition ranks and written into the sheet of "総合評価ランキングシート" for the preview.
// The window frmBatchPointRank only gathers the choices and calls what is here.
#include "core/GlobalConfig.h"
#include "evaluation/EvalContext.h"
#include "evaluation/EvalReaders.h"
#include "evaluation/EvalRecords.h"
#include "platformgui/Workbook.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QVariantList>
#include <QVector>
#include <array>
#include <functional>
#include <memory>

class DbConnection;

inline const QString kPointRankTemplate = QStringLiteral("総合評価ランキングシート.xls");
inline const QString kRankingErrorTitle = QStringLiteral("集計条件指定エラー");

// One driver's result.
struct PointRankRow {
    qint32 DriverID = 0;
    QString DriverName;
    bool Retired = false;
    qint32 ClassKey = 0;          // -1: filled from the all-vehicles aggregate; 0: never filled
    float Total = 0;              // the month's total, 1 = 100 points
    float PrevTotal = 0;          // 0 when the previous month was not evaluated
    QString GradeText;
    QString PrevGradeText;        // empty when the previous month was not evaluated
    std::array<qint16, 31> DayScore{};     // day k + 1: total x 100, rounded half to even
    std::array<bool, 31> DayEvaluated{};
};

// Set by the daily report when its template labels bike bands (Sheet2!A2 "P"); while it is
// set the ranking leaves idling out of the total. False until then.
bool& BikeSheetMarker();

// Element ClassKey + 1 is set for every key that filled a row.
using PointRankClassFlags = std::array<bool, 7>;

// The driving report's evaluation type from Sheet2!A1 of a workbook: 1 EX, 0 standard, -1 when
// the file cannot be read.
qint16 ReportEvalTypeOf(const QString& path);
// The evaluation type of the driving report the settings name; -1 when there is none.
qint16 GetReportEvalType(bool excelAvailable);

// The month's first day 00:00:00 to its last day (today when that is earlier) 23:59:59.
void SetRankingPeriod(QueryCondition& condition, const QDate& month, const QDate& today);
// "[yy年mm月]" of the period's first day.
QString RankingPeriodCaption(const QDateTime& from);

// The choices the window holds: the four item boxes (index 1..4) and the reference date.
struct RankingChoice {
    std::array<bool, 5> Ticked{};
    bool RefDateIsStart = false;
};

// Checks the condition and sets the evaluation switches in config. The template's path when
// all is well; empty after a message.
QString ValidateRankingCondition(const QList<PickItem>& drivers, const RankingChoice& choice, GlobalConfig& config);

// Progress of a run: the maximum once, then steps.
struct RankingProgress {
    std::function<void(int)> SetMaximum;
    std::function<void(int)> Step;
};

// Evaluates each driver of the month and of the month before. condition holds the month; the
// trips cover both months. A driver whose month evaluation fails is left out (ClassKey 0)
// rather than ranked on a partial score. rows get one element per driver, from 1.
bool ExecBatchRanking(EvaluationContext& ctx, const QVector<EvalTripRecord>& trips, const QVector<EvalCriterion>& criteria,
                      const QVector<EvalDriver>& drivers, const QueryCondition& condition, bool refDateIsStart,
                      PointRankClassFlags& classFlags, QVector<PointRankRow>& rows,
                      const RankingProgress& progress = {});

// Quicksort of rows[first..last] by Total (descending unless ascending), equal totals by
// ascending DriverID.
void SortRankRows(QVector<PointRankRow>& rows, int first, int last, bool ascending);
// "85.3": the one-decimal text of a total, which decides shared ranks.
QString RankScoreText(float total);
// The table lines A..AI of sorted rows: competition ranks on the one-decimal totals.
QList<QVariantList> RankTableLines(const QVector<PointRankRow>& sorted, int dayCount);

// What the sheet's heading shows besides the rows.
struct RankingHeading {
    QString PeriodCaption;
    QDateTime FromDate;
    QDateTime ToDate;
    QString ReportType;     // the window's "標準" / "ＥＸ"
    qint32 BelongData = 0;  // > 0: a belong was chosen
    QString BelongName;
    qint16 BBMode = 0;
    QDate Today;
};

// Fills the ranking sheet of a workbook made from the template. False when no row was
// evaluated (nothing to rank).
bool FillRankingWorkbook(Workbook& book, const RankingHeading& heading, const PointRankClassFlags& classFlags,
                         const QVector<PointRankRow>& rows);
// A workbook from the template file (OpenTemplateWorkbook), filled and handed to the
// presenter. "データが存在しません。" when nobody was evaluated; a refused template or a failed
// preview is told after "エクセルを開く際に、エラーが発生しました".
bool WriteRankingWorkbook(const QString& templatePath, const RankingHeading& heading,
                          const PointRankClassFlags& classFlags, const QVector<PointRankRow>& rows);

// The template workbook of a file: the file's values over the ranking's definition, when the file
// names the definition or, without it, holds the ranking sheet's table headings; null with a
// description (in Japanese) when the file cannot be read or is no ranking template (another
// report's template is named as such).
std::unique_ptr<Workbook> OpenTemplateWorkbook(const QString& path, QString* error);

// The OK command without the window: opens the template (a refused one is told before anything
// is read), reads both months, evaluates, writes the workbook.
// condition: BelongID and the month's period; the run works on its own copy.
struct PointRankingRequest {
    QueryCondition Condition;
    bool RefDateIsStart = false;
    QString TemplatePath;
    RankingHeading Heading;   // PeriodCaption, From/ToDate are filled by the run
};
bool RunPointRanking(DbConnection& db, EvaluationContext& ctx, PointRankingRequest request,
                     const RankingProgress& progress = {});
