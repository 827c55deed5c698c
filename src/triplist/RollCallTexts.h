#pragma once
// Texts of the roll-call records of the opened trip: answer and alcohol texts, the question
// rows of one record, its time and its driver.
#include <QDateTime>
#include <QString>
#include <vector>

class DbConnection;
struct TenkoData;
struct TripRecords;

QString GetAnswerText(qint32 ans);
QString GetAlcoholText(qint32 code);
// The question text of a question set and row (empty when the set has no such row).
QString GetRollCallQuestionText(qint32 tenkoId, qint32 seqNo);
// "yyyy/mm/dd hh:nn".
QString RollCallTimeText(const QDateTime& when);

struct RollCallRow {
    QString No, Question, Result;
};
// The answers in order, then the alcohol test (numbered after the last answer, 1 without
// answers) when one was taken.
std::vector<RollCallRow> RollCallRows(const TenkoData& record);

struct RollCallDriver {
    qint32 ID = 0;
    QString Name;
};
// The driver who took roll call `index`: its own TenkoLog driver with the name from Drivers, so
// that a driver who is neither driver of the trip is named as himself; the trip's driver of
// the record's slot when the row names none or cannot be read.
RollCallDriver RollCallDriverOf(DbConnection& db, const TripRecords& trip, int index);
