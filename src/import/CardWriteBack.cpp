/*
 * Brings a memory card up to date from the office side with two text lists built from the database
 * and one recorder update. Both lists take the same path: a Build method makes the whole text in
 * memory, then writeList compares it with the card's file, replaces that file if needed and turns
 * a failure into a question to the operator. For the update, IsUpdateNewer compares version texts
 * and CopyRecorderUpdate then clears and copies files in a fixed order. No record of earlier runs
 * is kept here; what is found on the card decides what gets written.
 */
#include "import/CardWriteBack.h"

#include "core/CommonHelpers.h"
#include "core/DbConnection.h"
#include "core/DialogService.h"
#include "core/ValueConverters.h"
#include "import/CardWorkFolder.h"
#include "platform/Cp932.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace {

const QString kDriverListFile = QStringLiteral("driverlist.dat");
const QString kCallListFile = QStringLiteral("calllist.dat");
const QString kVersionFile = QStringLiteral("verinfonew.txt");
const QString kCrLf = QStringLiteral("\r\n");

// The card's file of that name in any letter case, else the name as the recorder expects it.
QString CardFile(const QString& drive, const QString& name)
{
    // Reusing the spelling found matters where the file system tells case apart: a card holding
    // DRIVERLIST.DAT would otherwise get a second file beside it.
    const QString found = CardWorkFolder::FindNoCase(drive, name);
    return found.isEmpty() ? QDir(drive).filePath(name) : found;
}

QStringList TgzFiles(const QString& folder)
{
    // Name filters match without regard to case unless told otherwise.
    return QDir(folder).entryList({QStringLiteral("*.tgz")}, QDir::Files | QDir::Hidden, QDir::Name);
}

} // namespace

CardWriteBack::CardWriteBack(DbConnection& db, const QString& drive, const QString& programFolder)
    : db_(db), drive_(drive), programFolder_(programFolder)
{
}

QString CardWriteBack::UpdateFolder(const QString& programFolder)
{
    return QDir(programFolder).filePath(QStringLiteral("update/new"));
}

void CardWriteBack::PrepareCardFolders()
{
    CreateFolderIfMissing(QDir(drive_).filePath(QStringLiteral("drvdata")));
    CreateFolderIfMissing(QDir(drive_).filePath(QStringLiteral(".backup")));
}

// Sets *text only on success. Drivers come highest ID first, one "ID,Name" line each, and the text
// closes with "end" without a line end. With no drivers it is just "end", so the list file is
// never empty.
bool CardWriteBack::BuildDriverListText(QString* text, QString* error) const
{
    DbReader r = db_.query(QStringLiteral("SELECT ID,Name FROM Drivers") + QStringLiteral(" WHERE Rec_DelFlag=0 AND ID>0") +
                           QStringLiteral(" ORDER BY ID DESC"));
    if (!r.ok()) {
        if (error)
            *error = r.error() + u'(' + (db_.lastErrorCode().isEmpty() ? QStringLiteral("0") : db_.lastErrorCode()) + u')';
        return false;
    }
    QString out;
    while (r.next())
        out += QString::number(NzInteger(r.value(0))) + u',' + NzText(r.value(1)) + kCrLf;
    out += QStringLiteral("end");
    *text = out;
    return true;
}

// Unlike the driver list this has no closing "end", so no rows give an empty text. ReadTextFile
// gives the same for a missing file, so writeList then sees no difference and creates none.
bool CardWriteBack::BuildCallListText(QString* text, QString* error) const
{
    DbReader r = db_.query(QStringLiteral("SELECT TenkoID,SeqNo,Dispdata FROM TenkoMst") +
                           QStringLiteral(" WHERE Rec_DelFlag=0 AND TenkoID>0") + QStringLiteral(" ORDER BY TenkoID, SeqNo"));
    if (!r.ok()) {
        if (error)
            *error = r.error() + u'(' + (db_.lastErrorCode().isEmpty() ? QStringLiteral("0") : db_.lastErrorCode()) + u')';
        return false;
    }
    QString out;
    while (r.next())
        out += QString::number(NzInteger(r.value(0))) + u',' + QString::number(NzInteger(r.value(1))) + u',' +
               NzText(r.value(2)) + kCrLf;
    *text = out;
    return true;
}

// With built false the text is ignored and the database error goes straight into the question. The
// result means "go on reading", not "file written", since a Yes gives True as well.
bool CardWriteBack::writeList(const QString& fileName, bool built, const QString& text, const QString& error,
                              const QString& failurePrefix, const QString& failureTitle)
{
    QString why = error;
    if (built) {
        const QString path = CardFile(drive_, fileName);
        // An unchanged list (letter case aside) is left as it is.
        if (ReadTextFile(path).compare(text, Qt::CaseInsensitive) == 0)
            return true;
        if (WriteTextFile(path, text))
            return true;
        // A list the recorder would not get is a failure, not a success to pass over.
        why = path + QStringLiteral("に書き込めません(0)");
    }
    const QString question = failurePrefix + u'\n' + why + QStringLiteral("\n\n") +
                             QStringLiteral("このまま読み取りを続けますか？");
    return Dialogs().askYesNo(failureTitle, question);
}

bool CardWriteBack::WriteDriverList()
{
    if (log_)
        log_(QStringLiteral("ドライバーリスト作成開始"));
    QString text, error;
    const bool built = BuildDriverListText(&text, &error);
    return writeList(kDriverListFile, built, text, error, QStringLiteral("ドライバーリスト作成失敗:"),
                     QStringLiteral("ドライバーリスト作成エラー"));
}

bool CardWriteBack::WriteCallList(bool hasTenko)
{
    // Without the roll-call tables the query could only fail and bother the operator with a
    // question.
    if (!hasTenko)
        return true;
    if (log_)
        log_(QStringLiteral("点呼リスト作成開始"));
    QString text, error;
    const bool built = BuildCallListText(&text, &error);
    return writeList(kCallListFile, built, text, error, QStringLiteral("点呼リスト作成失敗:"),
                     QStringLiteral("点呼リスト作成エラー"));
}

void CardWriteBack::CopyRecorderUpdate()
{
    if (log_)
        log_(QStringLiteral("車載器アップデートチェック"));
    const QString folder = UpdateFolder(programFolder_);
    const QStringList archives = TgzFiles(folder);
    if (archives.isEmpty())
        return;
    const QString updateVersion = CardWorkFolder::FindNoCase(folder, kVersionFile);
    if (updateVersion.isEmpty())
        return;
    if (!IsUpdateNewer(updateVersion)) {
        if (log_)
            log_(QStringLiteral("車載器アップデートはありません"));
        return;
    }
    if (log_)
        log_(QStringLiteral("車載器アップデートファイルコピー開始"));

    QString failure;
    // The old version file goes before anything else changes. If a later step fails, the card has
    // no version file, so IsUpdateNewer gives True on the next run and the copy is tried again.
    // The name must also be free because QFile::copy does not overwrite.
    const QString cardVersion = CardFile(drive_, kVersionFile);
    if (QFileInfo::exists(cardVersion) && !QFile::remove(cardVersion))
        failure = cardVersion + QStringLiteral("を削除できません");
    if (failure.isEmpty()) {
        for (const QString& old : TgzFiles(drive_)) {
            const QString path = QDir(drive_).filePath(old);
            // Windows refuses to delete a read-only file, so write permission is set first;
            // remove() then reports the failure that counts.
            QFile(path).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
            if (!QFile::remove(path)) {
                failure = path + QStringLiteral("を削除できません");
                break;
            }
        }
    }
    // The archive goes first and the version file last: a card left with the new version
    // file but without the archive would never be offered the update again.
    const QString archive = archives.front();
    const QString cardArchive = QDir(drive_).filePath(archive);
    const QString cardVersionNew = QDir(drive_).filePath(kVersionFile);
    if (failure.isEmpty() && !QFile::copy(QDir(folder).filePath(archive), cardArchive))
        failure = cardArchive + QStringLiteral("に書き込めません");
    if (failure.isEmpty() && !QFile::copy(updateVersion, cardVersionNew)) {
        failure = cardVersionNew + QStringLiteral("に書き込めません");
        // Whatever a failed copy left under this name must go, or the card could pass as already
        // updated at the next check.
        QFile::remove(cardVersionNew);
    }
    if (!failure.isEmpty())
        Dialogs().message(DialogIcon::Critical, QStringLiteral("アップデートファイル書込エラー"),
                          QStringLiteral("アップデートファイルコピー時に障害が発生しました。") + u'\n' + failure);
}

// Equal texts give False, so a card that already has this update is not written again. An
// unreadable version file on the card counts as "0", which sorts before a text such as "123" and
// lets the update through.
bool CardWriteBack::IsUpdateNewer(const QString& updateVersionFile)
{
    const QString cardVersion = CardWorkFolder::FindNoCase(drive_, kVersionFile);
    if (cardVersion.isEmpty())
        return true;
    // Compared as text, as the recorder's version files have always been: "9" is not before "10".
    return ReadVersionInfo(cardVersion).compare(ReadVersionInfo(updateVersionFile), Qt::CaseInsensitive) < 0;
}

QString CardWriteBack::ReadVersionInfo(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QStringLiteral("0");
    QString text = FromCp932(f.readAll());
    // CR LF is reduced first; otherwise its CR would become a second line feed and add an empty
    // line.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(u'\r', u'\n');
    // An empty file still gives one empty line, so back() is valid below and the field count leads
    // to "0". A file ending in two line ends keeps an empty last line and gives "0" too.
    QStringList lines = text.split(u'\n');
    // A final line end closes the last line; it does not start another.
    if (lines.size() > 1 && lines.back().isEmpty())
        lines.removeLast();
    const QStringList fields = lines.back().split(u'\t');
    if (fields.size() < 3)
        return QStringLiteral("0");
    // The fields are joined as they stand: 1, 02 and 3 give "1023".
    return fields[0] + fields[1] + fields[2];
}

QString CardWriteBack::ReadTextFile(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QString();
    return FromCp932(f.readAll());
}

bool CardWriteBack::WriteTextFile(const QString& path, const QString& text)
{
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    // The length check below needs the encoded size, as a kanji is one QChar but two bytes in
    // CP932.
    const QByteArray bytes = ToCp932(text);
    if (f.write(bytes) != bytes.size()) {
        f.cancelWriting();
        return false;
    }
    return f.commit();
}
