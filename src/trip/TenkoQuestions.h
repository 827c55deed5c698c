#pragma once
// The roll-call question texts (TenkoMst), which the main window loads when the schema has
// the roll-call tables and the roll-call answer texts are read from.
#include <QString>
#include <vector>

class DbConnection;

struct TenkoQuestion {
    qint32 TenkoID = 0;
    qint32 SeqNo = 0;
    QString Dispdata;
    quint8 CheckAlc = 0;
};

// The program-wide list, used from index 1 (element 0 stays empty).
std::vector<TenkoQuestion>& TenkoQuestions();

// Fills questions from TenkoMst (element 0 alone without rows, on failure or without the
// roll-call tables). A TenkoMst without CheckAlc reads it as 0.
void LoadTenkoQuestions(DbConnection& db, bool hasTenko, std::vector<TenkoQuestion>& questions);
