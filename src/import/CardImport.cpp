/*
 * Reads one memory card in two stages: a preparation that runs straight through on the card and
 * the work folder, then a dialogue with the import server that goes on through KvxClient's
 * signals. Read calls prepare, and a false return or an exception from it ends the read before the
 * dialogue starts. A registration clears the work folder, offers to clear the card and starts the
 * follow-up work for each trip; an error record clears the work folder alone. drive_ and
 * workFolder_ carry the paths from the preparation to these handlers.
 */
#include "import/CardImport.h"

#include "core/CompanionPrograms.h"
#include "core/DbConnection.h"
#include "core/DialogService.h"
#include "core/GlobalConfig.h"
#include "core/MainScreenInterface.h"
#include "core/SettingsStore.h"
#include "core/ValueConverters.h"
#include "import/CardWorkFolder.h"
#include "import/CardWriteBack.h"
#include "platform/Drives.h"

#include <QCoreApplication>
#include <exception>

CardImport::CardImport(CardImportHost& host, QObject* parent)
    : QObject(parent), host_(host), client_(std::make_unique<KvxClient>(KvxWindowKind::Card))
{
    connect(client_.get(), &KvxClient::logLine, this, [this](const QString& text) { host_.WriteOpMsg(text); });
    connect(client_.get(), &KvxClient::registered, this, &CardImport::onRegistered);
    connect(client_.get(), &KvxClient::errorRecord, this, &CardImport::onErrorRecord);
    connect(client_.get(), &KvxClient::finished, this, &CardImport::onFinished);
}

CardImport::~CardImport() = default;

void CardImport::stop()
{
    reading_ = false;
    host_.SetReading(false);
}

bool CardImport::Read(const QString& drive)
{
    drive_ = drive;
    registeredIds_.clear();
    reading_ = true;
    host_.SetReading(true);
    if (MainScreenInterface* main = TheMainScreen())
        main->Clear();
    // A standard exception from the preparation ends here as a message, so that stop() still runs
    // and the window does not stay disabled.
    try {
        if (!prepare()) {
            stop();
            return false;
        }
    } catch (const std::exception& e) {
        Dialogs().message(DialogIcon::Critical, QStringLiteral("読込エラー"),
                          QStringLiteral("カード読込中：%1(0)").arg(QString::fromLocal8Bit(e.what())));
        stop();
        return false;
    }
    return true;
}

bool CardImport::prepare()
{
    if (drive_.isEmpty() || !Drives().isReady(drive_)) {
        Dialogs().message(DialogIcon::Critical, QStringLiteral("ドライブエラー"),
                          QStringLiteral("カード読み込み中：デバイスが準備されていません。\n\n"
                                         "ドライブの選択が間違いなければ、\n"
                                         "カード(メモリ)とカードリーダを確認してください。"));
        return false;
    }
    // Only removable drives are offered, but a drive given from elsewhere is checked again:
    // clearing deletes folders at the drive's root, and the lists belong on a card only.
    const bool removable = Drives().removableDrives().contains(drive_);
    host_.WriteOpMsg(QStringLiteral("メモリカード読み込み開始"));

    CardWriteBack writeBack(TheDb(), drive_, ProgramFolder());
    writeBack.setLog([this](const QString& text) { host_.WriteOpMsg(text); });
    if (removable) {
        writeBack.PrepareCardFolders();
        // A list that cannot be written stops the read here, before anything is copied from the
        // card.
        if (!writeBack.WriteDriverList())
            return false;
        if (!writeBack.WriteCallList(TheConfig().FeatureFlags.HasTenko))
            return false;
    }
    if (!CheckBackupFolder(TheConfig().CardDataBackup))
        return false;
    if (removable)
        writeBack.CopyRecorderUpdate();

    CardWorkFolder work(drive_, CardWorkFolder::DefaultWorkFolder(), host_.SubRead());
    work.setLog([this](const QString& text) { host_.WriteOpMsg(text); });
    work.setOwner(host_.Owner());
    if (!work.CopyCardToWorkFolder())
        return false;
    // The helper object ends with this method and only its path is kept; the signal handlers build
    // a new one from drive_ and workFolder_.
    workFolder_ = work.workFolder();
    if (!work.ExtractCardArchives())
        return false;
    // The layout can be checked only after unpacking, because with an archive the chart pages and
    // the header come out of it.
    if (!work.CheckWorkFolderLayout())
        return false;
    if (!StartImportServer())
        return false;
    // Lets the window show the log lines so far before the dialogue begins.
    QCoreApplication::processEvents();
    client_->start(quint16(TheConfig().DBPort), BuildCardReadRequest(workFolder_));
    return true;
}

void CardImport::Abort()
{
    client_->abort();
    // The flag is cleared directly and not through stop(), so this line does not ask a closing
    // window to enable itself.
    reading_ = false;
}

void CardImport::onRegistered(const KvxRegistration& registration)
{
    registeredIds_ = registration.Ids;
    CardWorkFolder work(drive_, workFolder_, host_.SubRead());
    work.setOwner(host_.Owner());
    // Clearing must come before the eject, since the card's files can no longer be deleted once
    // the drive is gone.
    work.ClearCardData(true);
    if (host_.EjectTicked() && Drives().eject(drive_))
        host_.WriteOpMsg(QStringLiteral("メモリカードを取り出すことができます"));
    // A card can yield one trip per operation day; each gets the fuel check and the report,
    // in list order.
    if (TheConfig().FeatureFlags.HasConsumpFuel)
        for (qint32 id : registeredIds_)
            if (GetTripAccFlow(id) == 0)
                host_.OpenFuelEntry(id);
    if (TheConfig().FlashDataConfig.DReport)
        for (qint32 id : registeredIds_)
            if (!StartAutoReport(QString::number(id), false))
                host_.WriteOpMsg(QStringLiteral("自動日報[Gavrel.EXE]がインストールされていません。"));
    host_.WriteOpMsg(QStringLiteral("読み取りが終了しました"));
}

// If workFolder_ is still empty the default folder is used, so the clearing has a real path to
// work on.
void CardImport::onErrorRecord(int, const QString& text, bool)
{
    // The server refused the data: the work folder goes, the card stays as it is.
    CardWorkFolder work(drive_, workFolder_.isEmpty() ? CardWorkFolder::DefaultWorkFolder() : workFolder_, host_.SubRead());
    work.ClearCardData(false);
    host_.WriteOpMsg(text);
}

void CardImport::onFinished(KvxClient::Outcome outcome, const QString&)
{
    // Runs for every outcome, so a failed dialogue also gives the window back.
    stop();
    if (outcome == KvxClient::Outcome::Registered)
        host_.ShowDatabaseUsage();
}

double CardImport::GetTripAccFlow(qint32 tripId)
{
    // Starting at -1 keeps "no row" and "query failed" apart from a real 0. onRegistered opens the
    // fuel entry only for 0, so a trip that could not be read does not bring it up.
    double result = -1;
    DbReader r = TheDb().query(QStringLiteral("SELECT    AccFlow  FROM General  WHERE ID = ?"), {tripId});
    if (!r.ok()) {
        const QString text = TheDb().lastErrorWasTimeout()
            ? QStringLiteral("時間切れになりました\n少し時間をおいてからもう一度試してください")
            : QStringLiteral("日報データ取得中\n%1").arg(TheDb().lastError());
        Dialogs().message(DialogIcon::None, QCoreApplication::applicationName(), text);
        return result;
    }
    if (r.next())
        result = NzNumber(r.value(0));
    return result;
}
