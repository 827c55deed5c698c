/*
 * Turns roll-call records into the texts shown for them. RollCallRows walks the answers of one
 * record, looks up each question by set and sequence number, translates the codes and adds the
 * alcohol test; RollCallDriverOf is the one function here that queries the database. Unknown codes
 * become an error text rather than failing.
 */
#include "triplist/RollCallTexts.h"

#include "core/DbConnection.h"
#include "core/ValueConverters.h"
#include "trip/TenkoQuestions.h"
#include "trip/TripData.h"

QString GetAnswerText(qint32 ans)
{
    switch (ans) {
    case 0: return QStringLiteral("点呼未実施");
    case 1: return QStringLiteral("はい");
    case 2: return QStringLiteral("いいえ");
    default: return QStringLiteral("エラー");
    }
}

QString GetAlcoholText(qint32 code)
{
    static const char* const texts[] = {"正常", "検知", "ｾﾝｻｰ暖め失敗", "息吹きかけなし", "ｾﾝｻｰ暖め応答なし",
                                        "検査実施応答なし", "検査器障害"};
    // Codes count from 1 and the table from 0: code 2 reads texts[1], while 0 and 8 give the error
    // text.
    return code >= 1 && code <= 7 ? QString::fromUtf8(texts[code - 1]) : QStringLiteral("エラー");
}

QString GetRollCallQuestionText(qint32 tenkoId, qint32 seqNo)
{
    const std::vector<TenkoQuestion>& q = TenkoQuestions();
    // The search starts at 1 because element 0 holds no question; the answers in RollCallRows are
    // walked the same way.
    for (size_t i = 1; i < q.size(); ++i)
        if (q[i].TenkoID == tenkoId && q[i].SeqNo == seqNo)
            return q[i].Dispdata;
    return {};
}

QString RollCallTimeText(const QDateTime& when) { return when.toString(QStringLiteral("yyyy/MM/dd HH:mm")); }

std::vector<RollCallRow> RollCallRows(const TenkoData& record)
{
    std::vector<RollCallRow> rows;
    qint32 last = 0;
    for (size_t i = 1; i < record.Answers.size(); ++i) {
        const TenkoAnswer& a = record.Answers[i];
        rows.push_back({QString::number(a.SeqNo), GetRollCallQuestionText(record.TenkoID, a.SeqNo), GetAnswerText(a.Ans)});
        last = a.SeqNo;
    }
    // Code 0 means no test row at all. If the last answer has number 8 the test becomes 9.
    if (record.AlclAns > 0)
        rows.push_back({QString::number(last + 1), QStringLiteral("アルコール検査"), GetAlcoholText(record.AlclAns)});
    return rows;
}

RollCallDriver RollCallDriverOf(DbConnection& db, const TripRecords& trip, int index)
{
    const TenkoData& record = trip.TenkoRecords.at(size_t(index));
    // Any slot value other than 1 falls back to the first driver, which keeps the index within 0
    // and 1.
    const int slot = record.DriverSlot == 1 ? 1 : 0;
    RollCallDriver d{trip.General.Drivers[size_t(slot)].DriverID, trip.General.Drivers[size_t(slot)].DriverName};
    DbReader r = db.query(QStringLiteral("SELECT TenkoLog.DriverID,Drivers.Name FROM TenkoLog "
                                         "LEFT JOIN Drivers ON Drivers.ID=TenkoLog.DriverID WHERE TenkoLog.TenkoLogID=?"),
                          {record.TenkoLogID});
    // The trip's driver set above survives a failed query, a missing row or an ID that is not
    // positive. The LEFT JOIN still returns the logged ID when Drivers has no matching entry.
    if (r.ok() && r.next()) {
        const qint64 id = NzInteger(r.value(0));
        if (id > 0)
            d = {qint32(id), NzText(r.value(1))};
    }
    return d;
}
