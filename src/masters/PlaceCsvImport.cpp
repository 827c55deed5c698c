/*
 * Applies a CP932 place list to the Places table, line by line, inside one transaction. Each line
 * is split into a PlaceCsvRow, checked and given its position by ValidatePlaceRow, then inserted,
 * updated or deleted according to its Kind. A bad row is logged and counted while the import goes
 * on; an ImportAborted thrown at any depth unwinds to ImportPlaceCsv, which rolls everything back.
 * Warnings and Errors are shared counters, reset at the start of an import, and their sum is its
 * result. RunPlaceCsvImport wraps this with the file dialog, the address search and the closing
 * messages.
 */
#include "masters/PlaceCsvImport.h"

#include "core/Coordinates.h"
#include "core/DbConnection.h"
#include "core/DialogService.h"
#include "core/FileHelpers.h"
#include "core/MainScreenInterface.h"
#include "core/SettingsStore.h"
#include "core/ValueConverters.h"
#include "masters/GisPointImport.h"
#include "platform/Cp932.h"
#include "platform/Datum.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cmath>

namespace {

const QString kProgramTitle = QStringLiteral("ロダミナ");

// A fault that ends the whole import ("取込エラーが発生しました。").
struct ImportAborted {};

// The numeric value of a text as the log shows it.
QString NumberText(double v)
{
    // Whole values print as plain integers, so 12.0 gives "12" and not an exponent form; the 1e15
    // limit also keeps the cast to qint64 in range.
    if (std::isfinite(v) && v == std::floor(v) && std::abs(v) < 1e15)
        return QString::number(qint64(v));
    return QString::number(v, 'g', 15);
}

// The whole-number ID of a row; an ID far beyond 32 bits ends the import.
qint32 RowId(const PlaceCsvRow& row)
{
    bool ok = false;
    // Halves go to the even neighbour: an ID of 12.5 becomes 12 and 13.5 becomes 14.
    const qint32 id = ToLong(RoundHalfEven(Val(row.ID)), &ok);
    if (!ok)
        throw ImportAborted();
    return id;
}

// Degrees after the hemisphere letter; text that is no number ends the import.
double Degrees(const QString& text)
{
    // Drops the first character unseen, so the caller must have checked the letter before: "N35.5"
    // gives 35.5.
    const QString number = text.mid(1);
    if (!IsNumericText(number))
        throw ImportAborted();
    return Val(number);
}

} // namespace

QString PlaceImportLogPath()
{
    return QDir(GetDesktopPath()).filePath(QStringLiteral("ImportPlaceMLog.txt"));
}

PlaceCsvImporter::PlaceCsvImporter(DbConnection& db, QString logPath, Locate locate)
    : db_(db), logPath_(std::move(logPath)), locate_(std::move(locate))
{
}

// Opens and closes the file for each entry, so lines already logged survive an abort; the database
// rollback does not touch them. Callers ignore the result, so a failed log write does not stop the
// import.
bool PlaceCsvImporter::WriteImportLog(const QString& text)
{
    QFile f(logPath_);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Append))
        return false;
    f.write(ToCp932(QDate::currentDate().toString(QStringLiteral("yyyy/MM/dd")) + QLatin1Char(' ') + text + QStringLiteral("\r\n")));
    return true;
}

// Uses the number as read, without RowId, so that a line with too few fields can be logged without
// its ID ending the import.
QString PlaceCsvImporter::Prefix(const PlaceCsvRow& row) const
{
    return QStringLiteral("【行番号：") + QString::number(row.LineNo) + QStringLiteral("】【ID番号：") + NumberText(Val(row.ID))
        + QStringLiteral("】");
}

// Counts rows whatever their REC_DelFlag, so a logically deleted place is "registered": Kind 1 is
// refused for it and Kind 2 revives it. A failed query gives false as well.
bool PlaceCsvImporter::PlaceExists(qint32 id)
{
    bool ok = false;
    const QVariant n = db_.scalar(QStringLiteral("SELECT COUNT(ID) FROM Places WHERE ID=?"), {id}, &ok);
    return ok && NzInteger(n) > 0;
}

// Works through the checks in order and stops at the first rejection. Position sources are ranked:
// the row's own degrees, converted, win over the address search, which fills in when the degrees
// are absent or cannot be converted. May throw ImportAborted for an unusable ID or non-numeric
// degrees, so a caller must be ready to catch it.
bool PlaceCsvImporter::ValidatePlaceRow(PlaceCsvRow& row)
{
    const qint32 id = RowId(row);
    const QString prefix = QStringLiteral("【行番号：") + QString::number(row.LineNo) + QStringLiteral("】【ID番号：")
        + QString::number(id) + QStringLiteral("】");
    // Logs, counts one error and returns false, so each failing check can be a single return
    // statement.
    auto reject = [&](const char* text) {
        WriteImportLog(prefix + QString::fromUtf8(text));
        ++Errors;
        return false;
    };
    if (id <= 0)
        return reject("(f4002) ID0エラー");
    // Together with the check above this keeps IDs within 1 to 9999999, seven digits at most.
    if (id >= 10000000)
        return reject("(f4003) ID桁数オーバーエラー");
    if (row.Kind != QStringLiteral("1") && row.Kind != QStringLiteral("2") && row.Kind != QStringLiteral("3"))
        return reject("(f4004) 削除区分種別エラー");
    // A deletion needs just the ID, so it leaves before the position checks and the address
    // search.
    if (row.Kind == QStringLiteral("3"))
        return true;
    // Both coordinates or neither: one alone cannot give a position.
    if (row.Latitude.isEmpty() != row.Longitude.isEmpty())
        return reject("(f4005) 緯度または経度変換エラー");
    if (!row.Latitude.isEmpty() && !row.Latitude.startsWith(QLatin1Char('N')))
        return reject("(f4006) 緯度変換エラー");
    if (!row.Longitude.isEmpty() && !row.Longitude.startsWith(QLatin1Char('E')))
        return reject("(f4007) 経度変換エラー");
    bool converted = false;
    if (!row.Latitude.isEmpty()) {
        double tLat = 0, tLon = 0;
        // Longitude comes before latitude in this call, for the inputs and the outputs alike.
        Wgs84ToTokyo(Degrees(row.Longitude), Degrees(row.Latitude), &tLon, &tLat);
        QString x, y;
        // -1 is the success value here; any other result leaves the row's texts unchanged and
        // falls through to the address search.
        if (ExFlBearingToBearing(tLon, tLat, &x, &y) == -1) {
            row.Latitude = y;
            row.Longitude = x;
            converted = true;
        } else {
            // This is a warning because the address may still supply a position. If it does not,
            // the same row also counts an error below, adding 2 to the import's result.
            WriteImportLog(prefix + QStringLiteral("(w1001) 緯度/経度変換エラー"));
            ++Warnings;
        }
    }
    QString foundLat, foundLon;
    // The search runs even when the degrees were converted, since an address that cannot be found
    // is worth a warning. An empty locate_ counts as not found, and so does a hit with either text
    // empty.
    const bool found = locate_ && locate_(row.Address, foundLat, foundLon) && !foundLat.isEmpty() && !foundLon.isEmpty();
    // The converted degrees stay as they are here; the search result decides just whether a
    // warning is logged.
    if (converted) {
        if (!found) {
            WriteImportLog(prefix + QStringLiteral("(w1002) 住所検索該当無しエラー"));
            ++Warnings;
        }
        return true;
    }
    if (found) {
        row.Latitude = foundLat;
        row.Longitude = foundLon;
        return true;
    }
    return reject("(f4008) 緯度/経度/住所変換エラー");
}

// Each write of the file's one transaction stands behind a savepoint: a row the database
// refuses is logged and undone alone, and the rows around it still go in.
bool PlaceCsvImporter::Write(const QString& sql, const QVariantList& params)
{
    const QString savepoint = QStringLiteral("place_row");
    if (!db_.savepoint(savepoint))
        throw ImportAborted();
    if (db_.execute(sql, params)) {
        db_.releaseSavepoint(savepoint);
        return true;
    }
    if (!db_.rollbackToSavepoint(savepoint))
        throw ImportAborted();
    return false;
}

// The ID goes to the database as the checked whole number, never as the file's text.
bool PlaceCsvImporter::InsertPlace(const PlaceCsvRow& row, qint32 id)
{
    return Write(QStringLiteral("INSERT INTO Places (ID,Name,Kana,H_ADDR,Latitude,Longitude,REC_NewDate,REC_Update,REC_DelFlag)"
                                      " VALUES (?,?,?,?,?,?,GETDATE(),GETDATE(),0)"),
                       {id, row.Name, row.Kana, row.Address, row.Latitude, row.Longitude});
}

// Setting REC_DelFlag to 0 brings a logically deleted place back. REC_NewDate is left alone, so
// the creation time is kept.
bool PlaceCsvImporter::UpdatePlace(const PlaceCsvRow& row, qint32 id)
{
    return Write(QStringLiteral("UPDATE Places SET Name=?,Kana=?,H_ADDR=?,Latitude=?,Longitude=?,REC_Update=GETDATE(),"
                                      "REC_DelFlag=0 WHERE ID=?"),
                       {row.Name, row.Kana, row.Address, row.Latitude, row.Longitude, id});
}

// Removes the row physically, not by REC_DelFlag, so a later Kind 1 line with the same ID can
// register it again.
bool PlaceCsvImporter::DeletePlace(const PlaceCsvRow&, qint32 id)
{
    return Write(QStringLiteral("DELETE From Places WHERE ID=?"), {id});
}

// Runs in the order log, file, transaction, rows, commit. The log is emptied and proved writable
// before anything else, so an import never starts without a place for its errors. A result of 0
// means no warning and no error; it does not mean that a row was applied.
int PlaceCsvImporter::ImportPlaceCsv(const QString& path)
{
    Warnings = Errors = 0;
    QFile::remove(logPath_);
    {
        QFile log(logPath_);
        if (!log.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            Dialogs().message(DialogIcon::None, kProgramTitle, QStringLiteral("エラーログファイルを開けません。\n取込を中止します。"));
            return -1;
        }
    }
    if (!QFileInfo::exists(path)) {
        Dialogs().message(DialogIcon::Warning, QStringLiteral("確認"), path + QStringLiteral("は存在しません。"));
        return -1;
    }
    // The whole file is one transaction: an abort part-way leaves the places as they were,
    // never half the file applied.
    try {
        QFile file(path);
        // The file is opened before the transaction begins, so an unreadable file leaves the
        // database untouched.
        if (!file.open(QIODevice::ReadOnly))
            throw ImportAborted();
        if (!db_.beginTransaction())
            throw ImportAborted();
        QString text = FromCp932(file.readAll());
        text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        const QStringList lines = text.split(QLatin1Char('\n'));
        // Takes off the heading line and the empty piece after the last line break: a heading and
        // two places, each ended by a break, split into 4 pieces and give a total of 2.
        const QString total = QString::number(lines.size() - 2);
        int accepted = 0;
        // Starts at 1 to skip the heading.
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const QString& line = lines[i];
            if (line.isEmpty())
                continue;
            const QStringList f = line.split(QLatin1Char(','));
            if (Progress)
                Progress(QStringLiteral("現在、") + QString::number(i) + QLatin1Char('/') + total + QStringLiteral("を処理中。"));
            PlaceCsvRow row;
            row.LineNo = qint32(i + 1);
            row.ID = TrimNull(f[0]);
            // A non-empty line has at least one field, so f[0] could be read already; the other
            // fields need this check first. Fields past the seventh are ignored.
            if (f.size() < 7) {
                WriteImportLog(Prefix(row) + QStringLiteral("(f4001) 項目数エラー"));
                ++Errors;
                continue;
            }
            row.Name = TrimNull(f[1]);
            row.Kana = TrimNull(f[2]);
            row.Address = TrimNull(f[3]);
            // Upper case lets "n35.5" and "e139.7" pass the hemisphere checks, which compare with
            // capitals.
            row.Latitude = TrimNull(f[4]).toUpper();
            row.Longitude = TrimNull(f[5]).toUpper();
            row.Kind = TrimNull(f[6]);
            if (!ValidatePlaceRow(row))
                continue;
            // Counts rows that passed the checks, whether or not their write succeeds afterwards.
            ++accepted;
            const qint32 id = RowId(row);
            // Asked for each row inside the transaction, so it sees the file's earlier lines: a
            // second Kind 1 line with the same ID is refused as already registered.
            const bool exists = PlaceExists(id);
            auto failed = [&](const char* code) {
                WriteImportLog(QString::fromUtf8(code) + QStringLiteral("【行番号：") + QString::number(row.LineNo)
                               + QStringLiteral("】【ID番号：") + row.ID + QStringLiteral("】"));
                ++Errors;
            };
            if (row.Kind == QStringLiteral("1")) {
                if (exists) {
                    WriteImportLog(Prefix(row) + QStringLiteral("(f5004) 登録済みエラー"));
                    ++Errors;
                } else if (!InsertPlace(row, id)) {
                    failed("(f5001) 登録エラー");
                }
            } else if (row.Kind == QStringLiteral("2")) {
                if (!exists) {
                    WriteImportLog(Prefix(row) + QStringLiteral("(f5005) 未登録エラー"));
                    ++Errors;
                } else if (!UpdatePlace(row, id)) {
                    failed("(f5002) 更新エラー");
                }
            } else {
                // Validation admits just the three kinds, so this branch is Kind 3.
                if (!exists) {
                    WriteImportLog(Prefix(row) + QStringLiteral("(f5006) 未登録エラー"));
                    ++Errors;
                } else if (!DeletePlace(row, id)) {
                    failed("(f5003) 削除エラー");
                }
            }
        }
        if (!db_.commit())
            throw ImportAborted();
        if (accepted == 0)
            Dialogs().message(DialogIcon::Warning, QStringLiteral("確認"), QStringLiteral("指定されたCsvファイルにはデータが存在しませんでした。"));
    } catch (const ImportAborted&) {
        // The abort may have come before the transaction began, in which case there is nothing to
        // roll back.
        if (db_.inTransaction())
            db_.rollback();
        Dialogs().message(DialogIcon::None, kProgramTitle,
                          QStringLiteral("取込エラーが発生しました。\n取込を中止します。\nこのファイルの内容は場所マスターに反映していません。"));
        return -1;
    }
    return Warnings + Errors;
}

// An aborted import (-1) gets no closing message here, because ImportPlaceCsv has already shown
// one. Warnings alone are enough to offer the log.
void RunPlaceCsvImport(const std::function<void(const QString&)>& progress)
{
    const QString app = QStringLiteral("Vantelo"), section = QStringLiteral("Trivoss"), key = QStringLiteral("CSV_DIR");
    QString start = TrimNull(GetIniSetting(app, section, key, GetDesktopPath()));
    // A stored but blank folder would bypass the default given to GetIniSetting, hence the second
    // fallback.
    if (start.isEmpty())
        start = GetDesktopPath();
    const QString path = Dialogs().chooseOpenFile(QStringLiteral("CSVファイルの選択"), start, QStringLiteral("CSV (カンマ区切り) (*.csv)"));
    if (path.isEmpty())
        return;
    // Remembered before the import runs, so the folder is kept even when the import fails.
    SaveIniSetting(app, section, key, QFileInfo(path).absolutePath());
    PlaceCsvImporter importer(TheDb(), PlaceImportLogPath(), [](const QString& address, QString& lat, QString& lon) {
        MainScreenInterface* main = TheMainScreen();
        // Without a main window the address counts as not found.
        return main && main->GetLocation(address, lat, lon);
    });
    importer.Progress = progress;
    const int result = importer.ImportPlaceCsv(path);
    // An empty text clears the progress label before the closing message.
    if (progress)
        progress(QString());
    if (result == 0) {
        Dialogs().message(DialogIcon::None, kProgramTitle, QStringLiteral("場所マスター取込が終了しました。"));
    } else if (result > 0) {
        if (Dialogs().askYesNo(kProgramTitle, QStringLiteral("場所マスター取込が終了しました。エラーログを開きますか？")))
            Dialogs().openWithDesktopOrTell(PlaceImportLogPath());
    }
}
