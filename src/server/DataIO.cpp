// The import pipeline: readers, statistics, registration and the finishing steps of one import.
#include "server/DataIO.h"

#include "core/CommonHelpers.h"
#include "core/DbConnection.h"
#include "core/SettingsStore.h"
#include "server/ServerLog.h"
#include "server/ServerSettings.h"
#include "server/calc/TemporaryStopCheck.h"
#include "server/readers/GpsFinishing.h"
#include "server/ServerStartup.h"
#include "server/calc/CalcData.h"
#include "server/readers/CardReaders.h"
#include "server/readers/FinishingMark.h"
#include "server/readers/ReaderSupport.h"
#include "server/readers/ServerConfig.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

namespace kvx {

namespace {
// The place radius of the server's event place lookups (metres).
constexpr int32_t kServerPlaceRadius = 500;
const QString kJ = QStringLiteral("J");
const QString kI = QStringLiteral("I");
} // namespace

void ResetImportArrays(ImportArrays& arrays, const ServerConfig& config)
{
    arrays.Pages.assign(1, SamplePage{});
    arrays.Events.assign(1, EventItem{});
    arrays.Calls.assign(1, CallItem{});
    arrays.Collections.assign(1, CollectItem{});
    arrays.Disposals.assign(1, DisposalItem{});
    arrays.Warnings.clear();
    if (config.BreakTime >= 0)
        arrays.Warnings.assign(1, AlldataWarnItem{});
}

namespace {
// The server keeps one connection for its whole run; when the database went away in between
// (a restart of the database server), the connection is opened again before the import reads
// anything, rather than failing every import until the server is restarted.
void EnsureConnection(DbConnection& db, const ServerConfig& config, int32_t truckId)
{
    if (db.isOpen() && db.execute(QStringLiteral("SELECT 1")))
        return;
    WriteLog(truckId, QStringLiteral("DataIO:0:the database connection was lost; opening it again"));
    OpenDatabase(db, config);
}
} // namespace

std::unique_ptr<ImportPipeline> MakeImportPipeline()
{
    return std::make_unique<DataIOPipeline>(TheDb(), TheServer().Config);
}

void DataIOPipeline::DataIO(ReadRequest& request, KvxReplySink& reply)
{
    ImportArrays arrays;
    try {
        reply.SendReply(request, kJ, 2);
        // What an import ended while deleting its work folder left aside.
        RemoveFoldersLeftAside(QFileInfo(request.Folder).path());
        ResetImportArrays(arrays, config_);
        EnsureConnection(db_, config_, request.TruckID);
        QString message;
        int noData = 0;

        if (!ReadHeaderData(request, config_, db_, message, noData)) {
            reply.SendReply(request, kJ, 93, message, noData != 0);
            return;
        }
        message.clear();
        if (!ReadEventData(request, config_, arrays.Events, arrays.Calls, arrays.Collections, arrays.Disposals,
                           arrays.Warnings, message)) {
            reply.SendReply(request, kJ, 93, message.isEmpty() ? QStringLiteral("イベントデータ読込エラー") : message);
            return;
        }
        message.clear();
        noData = 0;
        const ServerContext& server = context_ ? *context_ : TheServer();
        SetGpsLoggerPlaces({&server.AllPlaces, &server.NonEvalPlaces, &server.AllPlaces});
        if (!ReadOpData(request, config_, arrays.Pages, arrays.Events, arrays.Warnings, message, noData)) {
            reply.SendReply(request, kJ, 93, message.isEmpty() ? QStringLiteral("運行データ読込エラー") : message,
                            noData != 0);
            return;
        }

        reply.SendReply(request, kJ, 3);
        message.clear();
        CalcEnvironment calc;
        calc.GetAddress = [this](int32_t latitude, int32_t longitude) { return GetAddress(config_, latitude, longitude); };
        calc.TemporaryStops = [&server](ReadRequest& r, int day, SamplePages& pages, EventItems& events) {
            return CheckTemporaryStops(server.StopPlaces, kServerPlaceRadius, r, day, pages, events);
        };
        if (!CalcData(config_, request, arrays.Pages, arrays.Events, message, calc)) {
            reply.SendReply(request, kJ, 93, message.isEmpty() ? QStringLiteral("更新処理エラー") : message);
            return;
        }

        reply.SendReply(request, kJ, 4);
        reply.SendReply(request, kJ, 5);
        message.clear();
        const RegistrationEnv env{db_, config_};
        if (request.FinishingOnly) {
            WriteLog(request.TruckID, QStringLiteral("DataIO:0:registered already as ID %1; the finishing steps are done now")
                                          .arg(request.Ops.front().GeneralID));
        } else {
            // Marked before the COMMIT, naming the trip as registered: a server ended after it
            // leaves the mark, and the card sent again gets the finishing steps below. A mark
            // left by a registration that did not commit names no registered trip.
            const auto mark = [](const ReadRequest& r) { WriteFinishingMark(r, FinishingMarkText(r)); };
            if (!InsertDatabase(env, request, arrays.lists(), message, mark)) {
                reply.SendReply(request, kJ, 91, message);
                return;
            }
        }
        reply.SendReply(request, kJ, 6);
        // Told before the result, so the window shows it before it offers to erase the card;
        // one note per short file, each a line of the window's log.
        for (const QString& notice : request.ReaderNotice.split(u'\n', Qt::SkipEmptyParts))
            reply.SendReply(request, QStringLiteral("W"), 0, notice);

        // The trip is committed: nothing below may undo it or keep the "I" record back. The
        // folder goes last, with the mark: until then a server ended here has the steps done
        // again when the card is sent again (each step does its whole work anew).
        SavePicture(config_, request);
        OutputCsv(env, request, arrays.Events);
        RunNimbrel(config_, request);
        RemoveFinishingMark(request);
        // Whole or not at all: a server ended while deleting leaves no half folder, which a
        // later request would read as a card without its header rather than as this trip.
        // Once renamed aside the folder is gone for every reader, so the client has its answer
        // before the files are deleted (the next request takes away whatever an end left).
        const QString aside =
            SetFolderAside(request.Folder, FindCardFile(request.Folder, QStringLiteral("events\\header.dat")));
        reply.SendReply(request, kI, 0);
        if (!aside.isEmpty())
            DeletePath(aside, true);
    } catch (const std::exception& e) {
        WriteLog(request.TruckID, QStringLiteral("DataIO:0:") + QString::fromUtf8(e.what()));
        reply.SendReply(request, kJ, 93, UnexpectedPipelineMessage());
    } catch (...) {
        WriteLog(request.TruckID, QStringLiteral("DataIO:0:unknown error"));
        reply.SendReply(request, kJ, 93, UnexpectedPipelineMessage());
    }
}

QString PictureFolder(const ServerConfig& config, const ReadRequest& request)
{
    const OperationDay& first = request.Ops.front();
    return config.ImageDir + QLatin1Char('/') + first.Date.toString(QStringLiteral("yyyyMMdd_")) +
           QString::number(request.TruckID) + QLatin1Char('_') + QString::number(first.GeneralID);
}

void SavePicture(const ServerConfig& config, const ReadRequest& request)
{
    try {
        if (request.DataKind != 0 && request.DataKind != 1)
            return;
        if (!config.ImageEnabled || config.ImageDir.isEmpty() || !QFileInfo(config.ImageDir).isDir())
            return;
        const QDir work(request.Folder);
        const QStringList photos =
            work.entryList({QStringLiteral("pic_*.gz")}, QDir::Files | QDir::Hidden, QDir::Name);
        if (photos.isEmpty() || request.Ops.empty())
            return;
        const QString folder = PictureFolder(config, request);
        if (!QDir().mkpath(folder)) {
            WriteLog(request.TruckID, QStringLiteral("SavePicture:75:フォルダを作成できません: ") + folder);
            return;
        }
        for (const QString& name : photos) {
            const QString target = folder + QLatin1Char('/') + name;
            if (QFileInfo::exists(target))
                QFile::remove(target);
            if (!QFile::copy(work.filePath(name), target)) {
                WriteLog(request.TruckID, QStringLiteral("SavePicture:57:ファイルをコピーできません: ") + name);
                return;
            }
        }
    } catch (const std::exception& e) {
        WriteLog(request.TruckID, QStringLiteral("SavePicture:0:") + QString::fromUtf8(e.what()));
    }
}

void RunNimbrel(const ServerConfig& config, const ReadRequest& request)
{
    if (config.BreakTime < 0)
        return;
    try {
        // Program names are compared without regard to case, with or without ".exe".
        QString program;
        const QDir folder(ProgramFolder());
        for (const QFileInfo& fi : folder.entryInfoList(QDir::Files | QDir::Executable)) {
            const QString name = fi.fileName().toLower();
            if (name == QLatin1String("nimbrel.exe") || name == QLatin1String("nimbrel")) {
                program = fi.absoluteFilePath();
                break;
            }
        }
        if (program.isEmpty()) {
            WriteLog(request.TruckID, QStringLiteral("運行データチェックアプリ[Nimbrel.EXE]がインストールされていません。"));
            return;
        }
        qint64 pid = 0;
        if (!QProcess::startDetached(program, {}, QString(), &pid) || pid == 0) {
            WriteLog(request.TruckID, QStringLiteral("Nimbrel.EXEの起動に失敗しました。"));
            return;
        }
    } catch (const std::exception& e) {
        WriteLog(request.TruckID, QStringLiteral("RunNimbrel:0:") + QString::fromUtf8(e.what()));
    }
}

QString GetAddress(const ServerConfig& config, int32_t latitude, int32_t longitude)
{
    // No address-search control exists on this system; the statistics and the warnings then
    // carry empty addresses, as on a machine without map software.
    return QString();
}

} // namespace kvx
