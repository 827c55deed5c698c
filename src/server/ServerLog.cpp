#include "server/ServerLog.h"

#include "core/SettingsStore.h"
#include "platform/Cp932.h"
#include "server/readers/ReaderSupport.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace kvx {

QString ServerLogPath()
{
    const QString documents = QDir(MyDocumentsFolder()).filePath(QStringLiteral("QUORBA"));
    const QString base = QDir(documents).exists()
                             ? documents
                             : QDir(CommonAppDataFolder()).filePath(QStringLiteral("QUORBA"));
    return base + QStringLiteral("/KVX/KVXlog.txt");
}

void WriteLog(int32_t truckId, const QString& text)
{
    const QString path = ServerLogPath();
    // The whole path is created, not only "KVX": on a fresh machine the related product's
    // folder may be missing too, and a start-up failure must still reach the log.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
        return;
    QString line = QDateTime::currentDateTime().toString(QStringLiteral("yyyy/MM/dd HH:mm:ss")) + u',' +
                   QString::number(truckId).rightJustified(8, u' ') + QStringLiteral(", ") + text;
    // One event, one line.
    line.replace(QStringLiteral("\r\n"), QStringLiteral(" ")).replace(u'\r', u' ').replace(u'\n', u' ');
    file.write(ToCp932(line + QStringLiteral("\r\n")));
}

void WriteErrorLog(int32_t truckId, const QString& procedure, int number, const QString& description)
{
    WriteLog(truckId, procedure + u':' + QString::number(number) + u':' + description);
}

void InstallReaderLogSink()
{
    SetReaderLogSink([](int32_t truckId, const QString& line) { WriteLog(truckId, line); });
}

} // namespace kvx
