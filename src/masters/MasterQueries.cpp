/*
 * Builds the SELECT statements of the master page, runs them and shapes the results for the list
 * and the edit boxes. A statement and its parameters are put together first, then read into rows
 * whose cells follow the layout's columns; a chosen row's cells are later spread over the boxes by
 * position. Separate small queries answer whether an ID exists and what a referenced record is
 * called. Nothing here writes to the database, and the functions share no state beyond the
 * connection passed in.
 */
#include "masters/MasterQueries.h"

#include "core/DbConnection.h"
#include "core/ValueConverters.h"

#include <cmath>

QString EscapeLikeKeyword(const QString& keyword)
{
    QString out;
    out.reserve(keyword.size() + 4);
    for (const QChar c : keyword) {
        // The backslash belongs to the set because it is the escape character itself: left single,
        // it would be taken together with the character after it.
        if (c == u'\\' || c == u'%' || c == u'_' || c == u'[')
            out += u'\\';
        out += c;
    }
    return out;
}

MasterStatement BuildMasterSelect(int configType, const QString& keyword, bool deleted, qint32 id)
{
    // Sql and Params grow side by side. A condition that adds a question mark must add its value
    // at the same point, or the values bind to the wrong places.
    MasterStatement s;
    const bool one = id >= 1;
    const QString del = deleted ? QStringLiteral("<>0") : QStringLiteral("=0");
    const QString like = QStringLiteral(" LIKE ? ESCAPE '\\'");
    // The condition starts with AND, so a WHERE must already stand in the statement when this is
    // called. The wildcards around the keyword are added after escaping and therefore keep their
    // meaning: "ab" finds the text anywhere in the column.
    auto addKeyword = [&](const QString& column) {
        if (keyword.isEmpty())
            return;
        s.Sql += QStringLiteral(" AND ") + column + like;
        s.Params << QVariant(QLatin1Char('%') + EscapeLikeKeyword(keyword) + QLatin1Char('%'));
    };
    switch (configType) {
    case kMasterClass:
    case kMasterBelongs:
    case kMasterPlaces:
        // ReadMasterRows fetches the cells by field name, so these column names have to match the
        // fields of the layout.
        s.Sql = configType == kMasterClass     ? QStringLiteral("SELECT ID,Name FROM Class")
                : configType == kMasterBelongs ? QStringLiteral("SELECT ID,Name FROM Belongs")
                                               : QStringLiteral("SELECT ID,Name,Kana,H_ADDR,Latitude,Longitude,H_USR_01 FROM Places");
        s.Sql += QStringLiteral(" WHERE REC_DelFlag") + del;
        addKeyword(QStringLiteral("Name"));
        if (one) {
            s.Sql += QStringLiteral(" AND ID=?");
            s.Params << QVariant(id);
        } else {
            s.Sql += QStringLiteral(" ORDER BY ID");
        }
        break;
    case kMasterTrucks:
        // The left joins keep a vehicle whose class, office or driver is missing; its name column
        // is then NULL. The joined tables are not filtered by their deletion flag, so a deleted
        // class still shows its name here.
        s.Sql = QStringLiteral("SELECT T.ID,T.TruckNo,T.RegNumber,T.ClassID,T.BelongID,T.DriverID,T.H_RES_01"
                               ",C.Name AS ClassName,B.Name AS BelongName,D.Name AS DriverName"
                               ",T.Type AS Type"
                               " FROM Trucks AS T"
                               " LEFT JOIN Class AS C ON C.ID=T.ClassID"
                               " LEFT JOIN Belongs AS B ON B.ID=T.BelongID"
                               " LEFT JOIN Drivers AS D ON D.ID=T.DriverID"
                               " WHERE T.REC_DelFlag")
                + del;
        addKeyword(QStringLiteral("RegNumber"));
        if (one) {
            s.Sql += QStringLiteral(" AND T.ID=?");
            s.Params << QVariant(id);
        } else {
            s.Sql += QStringLiteral(" ORDER BY T.ID");
        }
        break;
    case kMasterDrivers:
        s.Sql = QStringLiteral("SELECT D.ID,D.Name,D.BelongID"
                               ",B.Name AS BelongName"
                               " FROM Drivers AS D"
                               " LEFT JOIN Belongs AS B ON B.ID=D.BelongID"
                               " WHERE D.REC_DelFlag")
                + del;
        addKeyword(QStringLiteral("D.Name"));
        if (one) {
            s.Sql += QStringLiteral(" AND D.ID=?");
            s.Params << QVariant(id);
        } else {
            // The list leaves out drivers with an ID of 0 or below. The single-row branch needs no
            // such condition, as it is taken only for IDs from 1.
            s.Sql += QStringLiteral(" AND D.ID>0 ORDER BY D.ID");
        }
        break;
    case kMasterOptionName:
        s.Sql = QStringLiteral("SELECT O.VehicleID,O.Opt1Name,D.Name AS DriverName"
                               " FROM OptionName AS O"
                               " LEFT JOIN Drivers AS D ON D.ID=O.VehicleID");
        // This statement has no WHERE of its own, so each branch opens one itself. With an ID the
        // order is ID, then keyword, the reverse of the other masters. A keyword also drops rows
        // without a driver, because a NULL name never matches LIKE.
        if (one) {
            s.Sql += QStringLiteral(" WHERE O.VehicleID=?");
            s.Params << QVariant(id);
            addKeyword(QStringLiteral("D.Name"));
        } else {
            if (!keyword.isEmpty()) {
                s.Sql += QStringLiteral(" WHERE D.Name") + like;
                s.Params << QVariant(QLatin1Char('%') + EscapeLikeKeyword(keyword) + QLatin1Char('%'));
            }
            s.Sql += QStringLiteral(" ORDER BY O.VehicleID");
        }
        break;
    default:
        break;
    }
    return s;
}

namespace {

// NullToZeroM written as decimal text: Null or a non-number gives 0.
QString NumberText(const QVariant& v)
{
    const double d = NzNumber(v);
    // Whole values are written without decimals or exponent, 12.0 as "12", while 35.5 stays
    // "35.5". The size limit keeps the conversion to 64 bits within range.
    if (std::floor(d) == d && std::fabs(d) < 9.0e15)
        return QString::number(qint64(d));
    return QString::number(d, 'g', 15);
}

}   // namespace

std::vector<MasterGridRow> ReadMasterRows(DbConnection& db, const MasterListOptions& options, bool deleted, qint32 id,
                                          bool* ok)
{
    std::vector<MasterGridRow> rows;
    // Set to false first, so that each early return reports failure, including a type that has no
    // statement.
    if (ok)
        *ok = false;
    const MasterLayout layout = MasterLayoutFor(options.ConfigType, options.HighwayDistanceMode);
    const MasterStatement s = BuildMasterSelect(options.ConfigType, options.Keyword, deleted, id);
    if (s.Sql.isEmpty())
        return rows;
    DbReader r = db.query(s.Sql, s.Params);
    if (!r.ok())
        return rows;
    while (r.next()) {
        MasterGridRow row;
        for (const MasterGridColumn& c : layout.Columns) {
            const QVariant v = r.value(c.Field);
            // The code format is tested before the numeric one, so a column marked as both shows
            // the six-digit code in highway mode and a plain number otherwise.
            if (c.Code6 && options.HighwayDistanceMode)
                row.Cells << FormatCode6(qint32(NzInteger(v)));
            else if (c.Numeric)
                row.Cells << NumberText(v);
            else
                row.Cells << NzText(v);
        }
        if (options.ConfigType == kMasterTrucks) {
            const qint64 type = NzInteger(r.value(QStringLiteral("Type")));
            // A row of the wrong kind is marked but still added. BBMode 2 hides nothing, nor is a
            // Type other than 0 and 1 ever hidden.
            row.Hidden = (options.BBMode == 1 && type == 0) || (options.BBMode == 0 && type == 1);
        }
        rows.push_back(std::move(row));
    }
    if (ok)
        *ok = true;
    return rows;
}

qint32 MasterIdNumber(const QString& text, bool* ok)
{
    bool fits = false;
    qint32 n = 0;
    if (IsNumericText(text))
        n = ToLong(Val(text), &fits);
    if (ok)
        *ok = fits;
    // A caller that passes no ok pointer cannot tell a typed 0 from unusable text, as both give 0.
    return fits ? n : 0;
}

QString MasterReferenceText(qint32 id, const QString& name, bool code6)
{
    return (code6 ? FormatCode6(id) : QString::number(id)) + QLatin1Char(':') + name;
}

MasterBoxValues BoxesFromGridRow(int configType, const QStringList& cells, bool highwayDistanceMode,
                                 const QString& defaultApproachDetail)
{
    MasterBoxValues v;
    // A row with fewer cells than expected reads as empty text instead of running past the end of
    // the list.
    auto cell = [&](int i) { return i < cells.size() ? cells[i] : QString(); };
    // Takes the ID from one cell and the name from another. A class ID of 3 in cell 7 and "Van" in
    // cell 3 put "3:Van" into box 3 and 3 into its stored ID. An ID below 1 leaves the box empty
    // and the stored ID 0.
    auto reference = [&](int box, int idColumn, int nameColumn, bool code6) {
        const qint32 refId = ToLong(Val(cell(idColumn)));
        if (refId >= 1) {
            v.Text[box] = MasterReferenceText(refId, cell(nameColumn), code6 && highwayDistanceMode);
            v.StoredId[box] = refId;
        }
    };
    switch (configType) {
    case kMasterClass:
    case kMasterBelongs:
        v.Text[0] = cell(0);
        v.Text[1] = cell(1);
        break;
    case kMasterTrucks:
        v.Text[0] = cell(0);
        v.Text[1] = cell(1);
        v.Text[2] = cell(2);
        reference(3, 7, 3, false);
        reference(4, 8, 4, true);
        reference(5, 9, 5, false);
        v.Text[6] = cell(6);
        v.BB = ToLong(Val(cell(10))) == 1;
        break;
    case kMasterDrivers:
        v.Text[0] = cell(0);
        v.Text[1] = cell(1);
        reference(2, 3, 2, true);
        break;
    case kMasterPlaces: {
        v.Text[0] = cell(0);
        v.Text[1] = cell(1);
        // Boxes 2 and 3 take cells 3 and 2, crosswise. The save writes box 2 to Kana and box 3 to
        // H_ADDR, so swapping them here would exchange the two columns on the next save.
        v.Text[2] = cell(3);
        v.Text[3] = cell(2);
        v.Text[4] = cell(4);
        v.Text[5] = cell(5);
        // Slots of 12 characters packed to the front: bearing "000" and the 9-character detail.
        const QString info = cell(6);
        // Slot 2 starts at character 12: characters 12 to 14 are the bearing for box 9, the next
        // nine the detail. A bearing "090" is shown as "90". Where the text ends before a full
        // bearing, the box stays empty and the default detail is used.
        for (int j = 1; j <= 4; ++j) {
            const int start = 12 * (j - 1);
            if (info.size() >= start + 3) {
                v.Text[7 + j] = QString::number(qint64(Val(info.mid(start, 3))));
                v.ApproachDetails[j] = info.mid(start + 3, 9);
            } else {
                v.ApproachDetails[j] = defaultApproachDetail;
            }
        }
        break;
    }
    case kMasterOptionName: {
        // The box shows the ID joined with the driver's name, so the bare number is kept beside it
        // as the stored ID.
        const qint32 driver = ToLong(Val(cell(0)));
        v.Text[0] = cell(0) + QLatin1Char(':') + cell(1);
        v.StoredId[0] = driver;
        v.Text[1] = cell(2);
        break;
    }
    default:
        break;
    }
    return v;
}

bool ExistsMasterRow(DbConnection& db, int configType, qint32 id, bool deletedOnly)
{
    const MasterTable& table = MasterTableFor(configType);
    if (table.Name.isEmpty())
        return false;
    // Table and column names cannot be bound as parameters, so they are joined into the text from
    // the table entry; only the ID is bound.
    QString sql = QStringLiteral("SELECT COUNT(") + table.KeyColumn + QStringLiteral(") FROM ") + table.Name
                  + QStringLiteral(" WHERE ") + table.KeyColumn + QStringLiteral("=?");
    if (deletedOnly && configType != kMasterOptionName)
        sql += QStringLiteral(" AND REC_DelFlag<>0");
    bool ok = false;
    const QVariant v = db.scalar(sql, {QVariant(id)}, &ok);
    return ok && NzNumber(v) > 0;
}

bool LookupMasterName(DbConnection& db, int kind, const QString& idText, QString& name)
{
    name.clear();
    QString table;
    switch (kind) {
    case 4: table = QStringLiteral("Class"); break;
    case 5: table = QStringLiteral("Belongs"); break;
    case 7: table = QStringLiteral("Drivers"); break;
    default: return false;
    }
    bool ok = false;
    const qint32 id = MasterIdNumber(TrimNull(idText), &ok);
    if (!ok)
        return false;
    DbReader r = db.query(QStringLiteral("SELECT Name FROM ") + table + QStringLiteral(" WHERE REC_DelFlag=0 AND ID=?"),
                          {QVariant(id)});
    if (!r.ok() || !r.next())
        return false;
    name = NzText(r.value(0));
    if (name.isEmpty())
        name = QStringLiteral("名称未登録");
    return true;
}
