/*
 * Appends one-line entries to the server's log and opens and closes its database connection.
 * WriteLog asks ServerLogFilePath for the target on each call, so a product folder that appears
 * later, or folders changed through SetServerLogFolders, take effect with the next entry.
 * OpenDatabase reports its failure through the same log.
 */
#include "core/ServerLog.h"

#include "core/CommonHelpers.h"
#include "core/SettingsStore.h"
#include "core/ValueConverters.h"
#include "platform/Cp932.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {
QString& myDocumentsOverride()
{
    static QString dir;
    return dir;
}
QString& commonAppDataOverride()
{
    static QString dir;
    return dir;
}
}

void SetServerLogFolders(const QString& myDocuments, const QString& commonAppData)
{
    myDocumentsOverride() = myDocuments;
    commonAppDataOverride() = commonAppData;
}

QString ServerLogFilePath()
{
    const QString docs = myDocumentsOverride().isEmpty() ? MyDocumentsFolder() : myDocumentsOverride();
    const QString common = commonAppDataOverride().isEmpty() ? CommonAppDataFolder() : commonAppDataOverride();
    QString product = QDir(docs).filePath(QStringLiteral("QUORBA"));
    // An empty folder must not reach the test alone: QDir would resolve "QUORBA" against the
    // current directory and might find an unrelated folder.
    if (docs.isEmpty() || !ExistsPath(product, true)) {
        product = QDir(common).filePath(QStringLiteral("QUORBA"));
        if (common.isEmpty() || !ExistsPath(product, true))
            return QString();
    }
    // Only "QUORBA" has to exist already; WriteLog creates the "KVX" folder below it when needed.
    return QDir(product).filePath(QStringLiteral("KVX/KVXlog.txt"));
}

QString FormatServerLogLine(const QDateTime& time, qint32 truckId, const QString& message)
{
    // A driver's text may hold line breaks of any kind: each becomes a space, so that one entry
    // stays one line however the file is read.
    QString text;
    text.reserve(message.size());
    for (qsizetype i = 0; i < message.size(); ++i) {
        const char16_t c = message[i].unicode();
        const bool lineBreak = c == u'\n' || c == u'\r' || c == u'\v' || c == u'\f' || c == 0x85 || c == 0x2028
                               || c == 0x2029;
        if (!lineBreak) {
            text += message[i];
            continue;
        }
        // Skips the LF of a CR LF pair, so "a\r\nb" becomes "a b" with one space, while two
        // separate LFs give two.
        if (c == u'\r' && i + 1 < message.size() && message[i + 1] == u'\n')
            ++i;
        text += u' ';
    }
    // ID 42 is written as six spaces and "42"; an ID longer than eight characters is kept whole
    // and shifts the rest of the line.
    return FormatDateTimeText(time) + QLatin1Char(',') + QString::number(truckId).rightJustified(8, QLatin1Char(' '))
        + QStringLiteral(", ") + text;
}

void WriteLog(qint32 truckId, const QString& message)
{
    try {
        const QString path = ServerLogFilePath();
        if (path.isEmpty())
            return;
        CreateFolderIfMissing(QFileInfo(path).absolutePath());
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Append))
            return;
        f.write(ToCp932(FormatServerLogLine(QDateTime::currentDateTime(), truckId, message) + QStringLiteral("\r\n")));
        f.close();
    } catch (...) {
        // The server calls this from its own error handlers: nothing may escape.
    }
}

int OpenDatabase(DbConnection& db, const QString& connectionString, DbEngine engine)
{
    db.setCommandTimeout(180);
    if (db.open(connectionString, engine))
        return 0;
    // Nobody would see a message box on the server: the failure goes to the log.
    WriteLog(0, QStringLiteral("OpenDatabase:") + db.lastErrorCode() + QStringLiteral(":データベースに接続できません ")
                    + db.lastError());
    // Closing comes after the log entry, which still needs the error texts of the failed open.
    CloseConnection(db);
    return 1;
}

int CloseConnection(DbConnection& db)
{
    db.close();
    return 0;
}
