#pragma once
// The master picker's lists: vehicle classes (4), offices (5), vehicles with trips in a period
// (6), drivers (7) and places (8), each as ID and display name.
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QVariantList>
#include <vector>

class DbConnection;

struct MasterPickerOptions {
    int MasterType = 0;
    int MasterSelectType = 0;     // kind 6: 2 the month of SelectDate, else the eight days up to it
    QDate SelectDate;
    int BBMode = 0;               // kind 6: 0 trucks only, 1 business motorcycles only, 2 both
    bool HighwayDistanceMode = false;   // kind 5: six-digit office codes
    static MasterPickerOptions FromConfig(int masterType);
};

// "車種", "所属", "車両", "乗務員", "場所"; empty for any other kind.
QString MasterKindWord(int masterType);

struct MasterPeriod {
    QDateTime Start;
    QDateTime End;
};
MasterPeriod MasterPickerPeriod(int masterSelectType, const QDate& selectDate);

struct MasterStatement {
    QString Sql;
    QVariantList Params;
};
// Empty text for a kind without a list. The period of kind 6 travels as bound parameters.
MasterStatement BuildMasterSql(const MasterPickerOptions& options);

struct MasterPickerRow {
    qint32 ID = 0;
    QString IdText;   // column 0: the ID, or its six-digit code for offices in highway mode
    QString Name;     // column 1
};

// The rows of the list; a failing query ends the list quietly with the rows read so far.
std::vector<MasterPickerRow> LoadMasterList(DbConnection& db, const MasterPickerOptions& options);
// Row (1-based) whose ID equals id, the last one when several do; 1 when none does.
int PreselectedRow(const std::vector<MasterPickerRow>& rows, qint32 id);
