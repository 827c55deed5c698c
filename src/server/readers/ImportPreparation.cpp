// End of the header step: the duplicate check against registered trips, the backup of the
// source files, and the unit presets of recorder firmware that keeps them.
#include "core/DbConnection.h"
#include "server/readers/CardReaders.h"
#include "server/readers/ReaderSupport.h"
#include "server/readers/ServerConfig.h"
#include "server/readers/TripIdentity.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

// Returns true when the import must stop, either because each trip is already registered or
// because the check itself failed; message tells the client which. Returns false when at least one
// trip is new, and request.Ops then holds only the new ones: of three trips with one registered,
// two remain. Indexes into Ops taken before the call may no longer fit.
bool CheckDataExist(DbConnection& db, ReadRequest& request, QString& message)
{
    // Why the check could not run, for the client: the driver's own text goes to the log only.
    QString failure;
    try {
        std::vector<OperationDay> kept;
        QStringList duplicates;
        for (const OperationDay& op : request.Ops) {
            // The registration writes a trip in one transaction, so a General row always stands
            // for a complete trip (possibly one without drivers): it is never imported again.
            DbReader r = db.query(RegisteredTripSql(request, QStringLiteral(" WITH (READPAST)")), RegisteredTripKey(request, op));
            // The database's reason is put into failure before the throw, because the handler
            // below logs the exception but builds the client's message from failure.
            if (!r.ok()) {
                failure = WithDbFailureReason(QStringLiteral("二重取り込みエラー"), db);
                throw ReaderError(3146, r.error());
            }
            int64_t id = 0;
            // No row leaves id at 0, which counts as not registered.
            if (r.next())
                id = r.value(0).toLongLong();
            if (id > 0)
                duplicates << QString::number(id);
            else
                kept.push_back(op);
        }
        // Ops is replaced only after the whole loop has run, so a query that fails on a later trip
        // leaves the request's list as it was. Registered trips dropped beside new ones are not
        // reported in message.
        if (!kept.empty()) {
            request.Ops = std::move(kept);
            return false;
        }
        message = QStringLiteral("すでに運行ID:") + duplicates.join(QLatin1Char(',')) + QStringLiteral("として記録されています");
        return true;
    } catch (const std::exception& e) {
        ReaderLog(request.TruckID, QStringLiteral("CheckDataExist"), e);
    }
    // A check that could not reach the database says why: the client would otherwise read
    // the trip as a duplicate.
    if (message.isEmpty())
        message = failure.isEmpty() ? QStringLiteral("二重取り込みエラー") : failure;
    return true;
}

// Needs at least one driver and one operation, since it reads Drivers[0], Ops.front() and
// Ops.back(). It only picks a path and creates nothing: until the caller makes the folder, a
// second call returns the same name.
QString BackupFolderFor(const ReadRequest& request, const QString& root, const QDate& today)
{
    const QString month = root + QStringLiteral("/BKUP") + today.toString(QStringLiteral("yyyy年MM月"));
    const QString base = month + QLatin1Char('/') + request.RegNumber + QLatin1Char('_') + request.Drivers[0].Name +
                         QLatin1Char('_') + request.Ops.front().StartTime.toString(QStringLiteral("yyyyMMdd")) +
                         QLatin1Char('_') + request.Ops.back().EndTime.toString(QStringLiteral("yyyyMMdd"));
    QString name = base;
    // The first backup takes the plain name, and later ones with the same vehicle, driver and
    // dates take _1, _2 and so on, so an earlier backup is not overwritten.
    for (int i = 1; QFileInfo::exists(name); ++i)
        name = base + QLatin1Char('_') + QString::number(i);
    return name;
}

namespace {
// QFile::copy refuses to replace an existing file, hence the removal first. Its result is not
// tested: a target that could not be removed makes the copy fail, and that throws.
void CopyFileOver(const QString& from, const QString& to)
{
    QFile::remove(to);
    if (!QFile::copy(from, to))
        throw ReaderError(ReaderErr::Io, QStringLiteral("ファイルをコピーできません: ") + from);
}

void CopyTree(const QString& from, const QString& to)
{
    QDir().mkpath(to);
    const QDir src(from);
    // Hidden entries are copied too. NoDotAndDotDot is essential: with "." in the list the
    // recursion would not end.
    for (const QFileInfo& fi : src.entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden)) {
        const QString target = to + QLatin1Char('/') + fi.fileName();
        if (fi.isDir())
            CopyTree(fi.filePath(), target);
        else
            CopyFileOver(fi.filePath(), target);
    }
}
} // namespace

// A failed backup is logged and not passed on to the caller. The first copy that throws ends the
// backup, and what was copied before it stays in the folder.
void BackupData(const ReadRequest& request, const ServerConfig& config)
{
    try {
        // The backup root must already exist. Without this test the mkpath below would create it
        // along with the month folder.
        if (!request.BackupFlag || !config.BackupEnabled || config.BackupDir.isEmpty() ||
            !QFileInfo(config.BackupDir).isDir())
            return;
        const QString folder = BackupFolderFor(request, config.BackupDir, QDate::currentDate());
        if (!QDir().mkpath(folder))
            throw ReaderError(75, QStringLiteral("パス名が無効です: ") + folder);
        const QString& src = request.Folder;
        // The result tells whether the file was found; a failed copy throws instead. The copy
        // lands directly in the backup folder under the name the file has on the card.
        auto copyFound = [&](const QString& rel) {
            const QString path = FindCardFile(src, rel);
            if (!path.isEmpty())
                CopyFileOver(path, folder + QLatin1Char('/') + QFileInfo(path).fileName());
            return !path.isEmpty();
        };
        // Compares names without regard to case, so "CHART" is also found where the file system
        // distinguishes case.
        auto findDir = [&](const QString& name) -> QString {
            for (const QFileInfo& fi : QDir(src).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot))
                if (fi.fileName().compare(name, Qt::CaseInsensitive) == 0)
                    return fi.filePath();
            return {};
        };
        switch (request.DataKind) {
        case 0:
            for (const char* d : {"chart", "events"}) {
                const QString dir = findDir(QLatin1String(d));
                if (!dir.isEmpty())
                    CopyTree(dir, folder + QLatin1Char('/') + QFileInfo(dir).fileName());
            }
            copyFound(QStringLiteral("route1.dat"));
            break;
        case 1:
            // The tgz is looked for only when there is no tar, so at most one of the two is saved.
            if (!copyFound(QStringLiteral("alldata.tar")))
                copyFound(QStringLiteral("alldata.tgz"));
            break;
        case 100:
            // Takes the files at the top level only; subfolders are not copied.
            for (const QFileInfo& fi : QDir(src).entryInfoList(QDir::Files | QDir::Hidden))
                CopyFileOver(fi.filePath(), folder + QLatin1Char('/') + fi.fileName());
            break;
        default:
            break;
        }
    } catch (const std::exception& e) {
        ReaderLog(request.TruckID, QStringLiteral("BackupData"), e);
    }
}

// MileageFlg starts at 0 and becomes 1 only together with a true result, so each early return
// leaves it cleared.
bool CheckQuorbaVersion(ReadRequest& request, const ServerConfig& config)
{
    request.MileageFlg = 0;
    try {
        if (request.DataKind != 1 || !config.HasMileage)
            return false;
        const QString path = FindCardFile(request.Folder, QStringLiteral("unitinfo.txt"));
        if (path.isEmpty())
            return false;
        const auto lines = ReadTextLines(path);
        if (!lines)
            throw ReaderError(ReaderErr::FileNotFound, QStringLiteral("ファイルが見つかりません。"));
        if (lines->isEmpty())
            return false;
        // Joining and splitting again gives uniform line ends and a closing empty piece: lines "a"
        // and "b" become "a", "b" and "". The backward search then skips the empty pieces and
        // takes "b", the last line with text.
        QString all = lines->join(QStringLiteral("\r\n"));
        if (!all.endsWith(QLatin1Char('\n')))
            all += QLatin1Char('\n');
        all.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        const QStringList pieces = all.split(QLatin1Char('\n'));
        QString last = pieces.value(0);
        if (pieces.size() > 1) {
            last.clear();
            for (qsizetype i = pieces.size() - 1; i >= 0; --i)
                if (!pieces[i].isEmpty()) {
                    last = pieces[i];
                    break;
                }
        }
        // Tabs are tried first, and spaces only when tabs give fewer than three fields. The
        // version is the second field.
        QStringList fields = last.split(QLatin1Char('\t'));
        if (fields.size() < 3)
            fields = last.split(QLatin1Char(' '));
        const double version = fields.size() >= 3 ? LeadingNumber(fields[1]) : 0.0;
        // Only the range from 2000000000 up to 2006070300 is refused: 2006070301 passes, and so
        // does a small number such as 150. A line with fewer than three fields counts as 0 and
        // passes too.
        if (version < 2000000000.0 || version >= 2006070301.0) {
            request.MileageFlg = 1;
            return true;
        }
        return false;
    } catch (const std::exception& e) {
        ReaderLog(request.TruckID, QStringLiteral("CheckQuorbaVersion"), e);
        request.MileageFlg = 0;
        return false;
    }
}

// The version check comes first and sets MileageFlg even when no presets follow. Each early return
// leaves the Pre fields as they were.
void ReadDrivePreference(ReadRequest& request, const ServerConfig& config)
{
    try {
        if (!CheckQuorbaVersion(request, config))
            return;
        const QString path = FindCardFile(request.Folder, QStringLiteral("drvpref.txt"));
        if (path.isEmpty())
            return;
        const auto lines = ReadTextLines(path);
        if (!lines)
            throw ReaderError(ReaderErr::FileNotFound, QStringLiteral("ファイルが見つかりません。"));
        if (lines->size() < 10)
            return;
        // Takes line numbers counted from 1, so v(10) reads index 9. The presets are told apart by
        // their line alone, so the order of these calls' numbers is the file's layout.
        auto v = [&](int line) { return LeadingNumber(CutAtNul((*lines)[line - 1])); };
        request.PreHighLimit = v(1);
        request.PreHighReset = v(2);
        request.PreLowLimit = v(3);
        request.PreLowReset = v(4);
        request.PreStart = v(5);
        request.PreAcc = v(6);
        request.PreDeadZone = v(7);
        request.PreDec = v(8);
        request.PreMaxG = v(9);
        request.PreSteering = v(10);
    } catch (const std::exception& e) {
        ReaderLog(request.TruckID, QStringLiteral("ReadDrivePreference"), e);
    }
}
