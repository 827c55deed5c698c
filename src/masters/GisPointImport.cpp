/*
 * Imports places from a CP932 CSV file into the Places table, replacing its rows or appending to
 * them. ReadGisPointFile first parses, converts and checks the whole file in memory, so a faulty
 * file is refused before the database is touched. ImportGisPoints then writes the rows in blocks
 * within one transaction and rolls back on an error. The two entry points differ only in the file
 * kind they pass to RunGisImport, which shows progress and the result.
 */
#include "masters/GisPointImport.h"

#include "core/Coordinates.h"
#include "core/DbConnection.h"
#include "core/DialogService.h"
#include "core/ValueConverters.h"
#include "platform/Cp932.h"
#include "platform/Datum.h"

#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <algorithm>

namespace {

// Upper limit for a place ID, checked before appending.
constexpr qint32 kLastId = 9999999;

// The 34 columns of a GIS place; the bound ones are ID, Name, Latitude, Longitude and H_ADDR.
const char* const kInsertHead =
    "INSERT INTO Places (ID,Name,Kana,RegName,Latitude,Longitude,H_ADDR,BelongID,H_Toku,T_Toku,H_PST_COD,"
    "H_TEL_NO,H_FAX_NO,H_RES_02,H_STM_DOK,H_ETM_DOK,H_TM_DNG_MO,H_STM_DNG_1,H_ETM_DNG_1,H_TON,H_TON_MOD,"
    "H_CTP_ID_1,H_USR_01,H_USR_02,H_WTIME_A,H_WTIME_B,H_RES_11,H_RES_12,H_CEN_MODE,H_CEN_WTIME,REC_ViewNo,"
    "REC_NewDate,REC_UpDate,REC_DelFlag) VALUES ";
// The time stamps take the server's time: an empty text is no date-time to the database.
const char* const kInsertTuple = "(?,?,'','',?,?,?,'','','','','','','','','','','','','','','','','','','','','','','','',"
                                 "GETDATE(),GETDATE(),0)";
// Must equal the number of question marks in kInsertTuple; their order is the order of the
// bindValue calls in ImportGisPoints.
constexpr int kParamsPerRow = 5;
constexpr int kRowsPerStatement = 400;   // 2000 parameters: within SQL Server's limit

// Builds one INSERT with a tuple per row; `rows` must be at least 1 for the statement to be valid.
QString InsertSql(int rows)
{
    QStringList tuples;
    for (int i = 0; i < rows; ++i)
        tuples << QLatin1String(kInsertTuple);
    return QLatin1String(kInsertHead) + tuples.join(QLatin1Char(','));
}

// Leaves *value untouched when the text is not numeric.
bool ReadNumber(const QString& text, double* value)
{
    if (!IsNumericText(text))
        return false;
    *value = Val(text);
    return true;
}

const QString kProgramTitle = QStringLiteral("ロダミナ");

void RunGisImport(const QString& path, GisFileKind kind, const MasterCsvStatus& status)
{
    // The count callback is optional, so it is tested before each use.
    auto showCount = [&](qint64 n) {
        if (status.DataCount)
            status.DataCount(QString::number(n) + QStringLiteral("件"));
    };
    qint64 count = 0;
    QString error;
    if (ImportGisPoints(TheDb(), path, kind, &count, &error, showCount)) {
        showCount(count);
        Dialogs().message(DialogIcon::None, kProgramTitle, QStringLiteral("GIS取込終了"));
    } else {
        Dialogs().message(DialogIcon::Warning, QStringLiteral("CSV読込エラー"),
                          QStringLiteral("読込中にエラーが発生しました。\n") + error);
    }
}

} // namespace

// Looks at the file name without its folder and ignores case: gis002-a.csv is an Append file. A
// name with neither prefix gives None.
GisFileKind GisFileKindOf(const QString& path)
{
    const QString name = QFileInfo(path).fileName().toUpper();
    if (name.startsWith(QStringLiteral("GIS001-")))
        return GisFileKind::Replace;
    if (name.startsWith(QStringLiteral("GIS002-")))
        return GisFileKind::Append;
    return GisFileKind::None;
}

// All or nothing: when it returns false, *places is empty, and the first bad record ends the
// reading.
bool ReadGisPointFile(const QString& path, GisFileKind kind, std::vector<GisPlace>* places, QString* error,
                      const std::function<void(qint64)>& progress)
{
    places->clear();
    QFile file(path);
    // A file of kind None is reported in the same way as one that cannot be opened.
    if (kind == GisFileKind::None || !file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = path + QStringLiteral("を開けません。");
        return false;
    }
    int unclosedQuote = 0;
    const std::vector<CsvRecord> records = SplitCsvRecords(FromCp932(file.readAll()), &unclosedQuote);
    // Any value but 0 is the line number quoted in the message.
    if (unclosedQuote) {
        if (error)
            *error = QStringLiteral("【") + QString::number(unclosedQuote)
                + QStringLiteral("行目】ダブルクォーテーション（\"）で始まる項目が閉じられていません。");
        return false;
    }
    const bool block = kind == GisFileKind::Replace;
    // The two kinds have different column layouts. The highest index read is 10 for Replace and 7
    // for Append, so this minimum keeps every access below in range.
    const int need = block ? 13 : 10;
    qint64 dataRecords = 0;
    for (const CsvRecord& rec : records) {
        if (rec.LineNo == 1)   // the heading
            continue;
        ++dataRecords;
        const QStringList& f = rec.Fields;
        auto bad = [&](const QString& why) {
            if (error)
                *error = QStringLiteral("【") + QString::number(rec.LineNo) + QStringLiteral("行目】") + why;
            places->clear();
            return false;
        };
        if (f.size() < need)
            return bad(QStringLiteral("項目数が不足しています。"));
        // Compared as text, so 01 does not count as 1. A skipped record still counts in
        // dataRecords, which lets the end of the method tell "no data" from "no flagged place".
        if (block && f[10] != QStringLiteral("1")) {
            if (progress)
                progress(qint64(places->size()));
            continue;
        }
        // The parts are joined without a separator: for Replace, the fields A, B, 1 and 2 give
        // AB12, hence the name NAB12 and the address AAB12.
        const QString joined = block ? f[0] + f[1] + f[2] + f[3] : f[1] + f[3] + f[5];
        double lat = 0, lon = 0;
        if (!ReadNumber(f[block ? 7 : 6], &lat) || !ReadNumber(f[block ? 8 : 7], &lon))
            return bad(QStringLiteral("緯度・経度が数値ではありません。"));
        double tLat = 0, tLon = 0;
        // Longitude comes before latitude in this call and the next, for both inputs and outputs;
        // swapping them would misplace the points.
        Wgs84ToTokyo(lon, lat, &tLon, &tLat);
        GisPlace p;
        // Here -1 is the success result; anything else means the position cannot be expressed.
        if (ExFlBearingToBearing(tLon, tLat, &p.Longitude, &p.Latitude) != -1)
            return bad(QStringLiteral("緯度・経度が範囲外です。"));
        p.Name = QLatin1Char('N') + joined;
        p.Address = QLatin1Char('A') + joined;
        places->push_back(p);
        if (progress)
            progress(qint64(places->size()));
    }
    // A replace deletes every place first: a file that brings none (empty, a heading alone, a
    // wrong file) would leave the master empty, so it is refused before anything is touched.
    auto refuseEmpty = [&](const QString& why) {
        if (error)
            *error = why + QStringLiteral("場所マスタは変更していません。");
        return false;
    };
    // Tested first, because a file without data records also has no places and would get the less
    // fitting message.
    if (dataRecords == 0)
        return refuseEmpty(QStringLiteral("取り込むデータ行がありません。"));
    if (places->empty())
        return refuseEmpty(QStringLiteral("代表フラグが1の地点がありません。"));
    return true;
}

// *count stays 0 on every failure and is set only after the commit.
bool ImportGisPoints(DbConnection& db, const QString& path, GisFileKind kind, qint64* count, QString* error,
                     const std::function<void(qint64)>& progress)
{
    if (count)
        *count = 0;
    auto fail = [&](const QString& why) {
        if (error)
            *error = why;
        return false;
    };
    std::vector<GisPlace> places;
    if (!ReadGisPointFile(path, kind, &places, error, progress))
        return false;
    // A replace empties the table first, so its numbering starts at 1.
    qint64 firstId = 1;
    if (kind == GisFileKind::Append) {
        bool ok = false;
        const QVariant max = db.scalar(QStringLiteral("Select MAX(ID) From Places"), {}, &ok);
        if (!ok)
            return fail(db.lastError());
        firstId = NzInteger(max) + 1;
        // With a highest ID of 9999990, nine places end exactly at 9999999 and are accepted; a
        // tenth would need 10000000 and is refused.
        if (firstId + qint64(places.size()) - 1 > kLastId)
            return fail(QStringLiteral("場所IDが9999999を超えるため、取り込めません。"));
    }
    if (!db.beginTransaction())
        return fail(db.lastError());
    auto rollback = [&](const QString& why) {
        db.rollback();
        return fail(why);
    };
    // Runs inside the transaction, so a later failed insert brings the deleted places back.
    if (kind == GisFileKind::Replace && !db.execute(QStringLiteral("Delete From Places")))
        return rollback(db.lastError());
    // Each statement shape is prepared once and run again for every block of rows.
    QSqlQuery full(db.database()), tail(db.database());
    // 1000 places run as 400, 400 and 200: `full` is prepared once and executed twice, `tail` is
    // prepared for the last 200. Only the last block can be short.
    bool fullReady = false;
    for (size_t from = 0; from < places.size(); from += kRowsPerStatement) {
        const size_t to = std::min(places.size(), from + size_t(kRowsPerStatement));
        const bool isFull = to - from == size_t(kRowsPerStatement);
        QSqlQuery& q = isFull ? full : tail;
        if ((isFull && !fullReady) || !isFull) {
            if (!q.prepare(RewriteSql(InsertSql(int(to - from)), db.engine())))
                return rollback(q.lastError().text());
            fullReady = fullReady || isFull;
        }
        // Positions run on across the rows of a block, so row n of the block starts at position 5
        // * n.
        int slot = 0;
        for (size_t i = from; i < to; ++i) {
            const GisPlace& p = places[i];
            // IDs follow the order of the file without gaps across blocks, since i counts through
            // all places.
            q.bindValue(slot++, QVariant(qint32(firstId + qint64(i))));
            q.bindValue(slot++, p.Name);
            q.bindValue(slot++, p.Latitude);
            q.bindValue(slot++, p.Longitude);
            q.bindValue(slot++, p.Address);
        }
        Q_ASSERT(slot == int(to - from) * kParamsPerRow);
        if (!q.exec())
            return rollback(q.lastError().text());
    }
    // Assigning empty queries releases both prepared statements before the transaction is
    // committed.
    full = QSqlQuery();
    tail = QSqlQuery();
    if (!db.commit())
        return rollback(db.lastError());
    if (count)
        *count = qint64(places.size());
    return true;
}

// The kind is fixed here and not compared with the file name, so the caller must have chosen the
// matching entry point.
void ImportGisPointsReplace(const QString& path, const MasterCsvStatus& status)
{
    RunGisImport(path, GisFileKind::Replace, status);
}

void ImportGisPointsAppend(const QString& path, const MasterCsvStatus& status)
{
    RunGisImport(path, GisFileKind::Append, status);
}
