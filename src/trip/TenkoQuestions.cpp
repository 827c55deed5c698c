/*
 * Keeps one program-wide question list and refills a list from the database, sorted by TenkoID and
 * then SeqNo.
 */
#include "trip/TenkoQuestions.h"

#include "core/DbConnection.h"
#include "core/ValueConverters.h"

std::vector<TenkoQuestion>& TenkoQuestions()
{
    static std::vector<TenkoQuestion> questions(1);
    return questions;
}

void LoadTenkoQuestions(DbConnection& db, bool hasTenko, std::vector<TenkoQuestion>& questions)
{
    // The reset comes before both early returns, so questions of an earlier load do not survive a
    // failed one.
    questions.assign(1, TenkoQuestion());
    if (!hasTenko)
        return;
    // Older databases have no CheckAlc column; a probe that selects no row tells.
    const bool hasCheckAlc = db.query(QStringLiteral("SELECT CheckAlc FROM TenkoMst WHERE 1=0")).ok();
    // Both forms of the statement yield four columns, so the reading by position below fits either
    // table layout.
    DbReader r = db.query(QStringLiteral("SELECT TenkoID,SeqNo,Dispdata")
                          + (hasCheckAlc ? QStringLiteral(",CheckAlc") : QStringLiteral(",Null AS CheckAlc"))
                          + QStringLiteral(" FROM TenkoMst ORDER BY TenkoID,SeqNo"));
    if (!r.ok())
        return;
    while (r.next()) {
        TenkoQuestion q;
        q.TenkoID = ToLong(NzNumber(r.value(0)));
        q.SeqNo = ToLong(NzNumber(r.value(1)));
        q.Dispdata = NzText(r.value(2));
        q.CheckAlc = quint8(ToLong(NzNumber(r.value(3))));
        questions.push_back(std::move(q));
    }
}
