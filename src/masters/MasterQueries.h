#pragma once
// The master page's reads: the list and single-row statements, the rows of the list, what a
// row puts into the edit boxes, the existence test of an ID and the name look-up of a
// referenced class, office or driver. Every value travels as a bound parameter; the search
// keyword is escaped for LIKE so its quotes and wildcards are taken literally.
#include "masters/MasterLayout.h"
#include "masters/MasterPage.h"
#include "masters/MasterPickerQuery.h"

#include <QString>
#include <array>
#include <vector>

class DbConnection;

// "ab%c_d" -> "ab\%c\_d": backslash, "%", "_" and "[" escaped with a backslash, for
// "LIKE ? ESCAPE '\'" (understood alike by both engines).
QString EscapeLikeKeyword(const QString& keyword);

// The SELECT of the list (id below 1) or of the row with that ID, over the deleted rows when
// `deleted` (ignored for the option names). An empty keyword selects every row.
MasterStatement BuildMasterSelect(int configType, const QString& keyword, bool deleted, qint32 id);

struct MasterListOptions {
    int ConfigType = 0;
    QString Keyword;
    bool HighwayDistanceMode = false;
    int BBMode = 0;
};
// The rows of the list (or of one ID) as the grid shows them, cells in the layout's
// columns. *ok false when the statement failed (the rows read so far are returned).
std::vector<MasterGridRow> ReadMasterRows(DbConnection& db, const MasterListOptions& options, bool deleted,
                                          qint32 id = 0, bool* ok = nullptr);

// What a grid row puts into the edit boxes.
struct MasterBoxValues {
    std::array<QString, kMasterBoxCount> Text;
    std::array<qint32, kMasterBoxCount> StoredId{};
    bool BB = false;                       // vehicles: the business-motorcycle box
    std::array<QString, 5> ApproachDetails;   // places: entries 1..4
};
MasterBoxValues BoxesFromGridRow(int configType, const QStringList& cells, bool highwayDistanceMode,
                                 const QString& defaultApproachDetail);

// Whether a row with the ID exists (deletedOnly: a logically deleted one; not for the option
// names). False on an error.
bool ExistsMasterRow(DbConnection& db, int configType, qint32 id, bool deletedOnly);

// The live class (4), office (5) or driver (7) with the ID typed as `idText`: its name, or
// "名称未登録" when the name is empty. False (name empty) when there is none, the text is no
// number, or on an error.
bool LookupMasterName(DbConnection& db, int kind, const QString& idText, QString& name);

// The number of an ID text: its value rounded to a 32-bit integer; *ok false when the text is
// not numeric or the value does not fit.
qint32 MasterIdNumber(const QString& text, bool* ok = nullptr);

// "ID:name" of a reference; offices as six-digit codes in highway mode.
QString MasterReferenceText(qint32 id, const QString& name, bool code6);
