#pragma once
// The temporary-stop ranking: drivers ranked by the share of their temporary stops the recorder
// judged OK (event 107) among all judged stops (107 and 108) of the trips that started in the
// period; written into a workbook made from "一時停止ランキングシート.xls" and handed to the
// presenter.
#include "core/BatchCondition.h"
#include "reports/ListReports.h"

#include <QString>
#include <memory>
#include <vector>

class clsAlarmLong;
class Workbook;

struct TSRankRow {
    QString BelongName;
    QString DriverName;
    qint32 CountOK = 0;
    qint32 CountNG = 0;
    qint32 CountTotal = 0;
    double OKRatio = 0;
    qint32 ReadOrder = 0;   // 1-based position in the query's result
};

namespace TSRank {

inline constexpr const char* kTemplateFile = "一時停止ランキングシート.xls";
inline constexpr int kFirstDataRow = 11;   // DataSheet: the first driver row
inline constexpr int kFirstPrintRow = 4;   // PrintSheet: the first laid-out driver row

// The statement; dates, office and driver are bound values. Deleted trips, driver links and
// events are left out.
ListQuery MakeTSRankSql(const BatchCondition& condition);

// Reads the rows into ranking (sorted: ratio descending, ties in read order). No row →
// "該当データがありません。" ("No Data"); a failing query → "ReadGeneral でエラーが発生しました"
// and the reason; a cancel request → false without a message. ranking is empty after false.
bool ReadGeneral(const ListQuery& query, std::vector<TSRankRow>& ranking, clsAlarmLong* progMax,
                 clsAlarmLong* progValue);

// OKRatio descending; equal ratios keep the read order.
void SortTSRanking(std::vector<TSRankRow>& ranking);
// The rank of each row of a sorted ranking: equal ratios share the first one's rank, the next
// ratio takes its row number (1, 1, 3).
std::vector<qint32> Ranks(const std::vector<TSRankRow>& ranking);

// "２０２４年　４月度" for a date in April 2024.
QString MonthText(const QDateTime& toDate);

// Fills a new workbook from the template and presents it. True only when the workbook was
// presented; a failure shows "エクセルを開く際に、エラーが発生しました" with the reason, a cancel
// request ends without a message; neither leaves a workbook.
bool WriteTSRankSheet(const BatchCondition& condition, const std::vector<TSRankRow>& ranking, clsAlarmLong* progValue);

// The run: query, read, rank, write. True only when the workbook was made.
bool OutputTSRanking(const BatchCondition& condition, clsAlarmLong* progMax, clsAlarmLong* progValue);

// The template's definition, and what it does when activated while DataSheet B1 holds 1: the
// ranked rows laid out on PrintSheet below its headings.
std::unique_ptr<Workbook> TSRankTemplate();
void LayoutPrintSheet(Workbook& book);

} // namespace TSRank

void RegisterTSRankTemplates();
