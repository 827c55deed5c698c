/*
 * Runs a bulk import of logger backups in two passes over one list of folders: a check that
 * imports nothing and stops the run with an error list if a folder fails, then the import of one
 * folder at a time. The second pass is a loop made of events: ImportNext starts a folder, the
 * importer's end signal or the wait timer leads to FolderDone, and the pause timer calls
 * ImportNext again. running_ and waiting_ decide whether a late event still counts. The daily
 * report setting in the shared configuration is changed for the length of the run and put back by
 * End or Abort.
 */
#include "import/BulkImport.h"

#include "core/CommonHelpers.h"
#include "core/DialogService.h"
#include "core/FileHelpers.h"
#include "core/GlobalConfig.h"
#include "import/LoggerImport.h"
#include "platform/Cp932.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace {
const QString kRule = QString(80, QLatin1Char('-'));

QString AppTitle()
{
    return QCoreApplication::applicationName();
}

// Lets waiting window events run, so that work queued by the last step is done before the next one
// begins.
void Yield()
{
    QCoreApplication::processEvents();
}

void ShowBulkError(const QString& description, int number)
{
    Dialogs().message(DialogIcon::Critical, QStringLiteral("読込エラー"),
                      QStringLiteral("GPSロガー読込中：%1(%2)").arg(description).arg(number));
}
} // namespace

BulkImport::BulkImport(BulkImportHost& host, LoggerImport& import) : host_(host), import_(import)
{
    pause_.setSingleShot(true);
    waitLimit_.setSingleShot(true);
    connect(&pause_, &QTimer::timeout, this, &BulkImport::ImportNext);
    connect(&waitLimit_, &QTimer::timeout, this, &BulkImport::OnWaitExpired);
    // This connection lasts as long as the object, so an end signal can also arrive when no folder
    // is awaited; OnImportEnded sorts those out by waiting_.
    connect(&import_, &LoggerImport::importEnded, this, &BulkImport::OnImportEnded);
}

QString BulkImport::ErrorListPath()
{
    return QDir(GetMyDocumentsPath()).filePath(QStringLiteral("一括取込エラー.txt"));
}

QStringList BulkImport::GetFilesMostDeep(const QString& root, const QString& pattern)
{
    // The converted wildcard is anchored to the whole name: "mtkdata*" fits "mtkdata1.bin" but not
    // "old_mtkdata1.bin".
    const QRegularExpression whole(QRegularExpression::wildcardToRegularExpression(pattern.toLower()),
                                   QRegularExpression::CaseInsensitiveOption);
    QStringList found;
    const QDir dir(root);
    for (const QFileInfo& f : dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name))
        if (whole.match(f.fileName().toLower()).hasMatch())
            found << f.filePath();
    // Linked folders are not entered, because a link back to a parent folder would make the
    // recursion endless.
    for (const QFileInfo& d : dir.entryInfoList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name))
        if (!d.isSymLink())
            found << GetFilesMostDeep(d.filePath(), pattern);
    return found;
}

bool BulkImport::LogOut(const QString& path, const QString& text)
{
    // The file is opened and closed for each line, so this program no longer holds it when the
    // finished list is handed to the desktop.
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Append))
        return false;
    return f.write(ToCp932(text) + "\r\n") >= 0;
}

// Once running_ is set, each early return goes through End, which restores the report setting and
// emits finished(). A new exit added here must do the same, or Running() stays true and later
// calls return at once.
void BulkImport::Start()
{
    if (running_)
        return;
    running_ = true;
    failed_ = 0;
    folders_.clear();
    GlobalConfig& config = TheConfig();
    host_.ClearLog();
    savedDReport_ = config.FlashDataConfig.DReport;
    // No daily report per folder.
    config.FlashDataConfig.DReport = false;

    batchItem_ = host_.TruckItemOf(kBatchTruckNo);
    // The vehicle search begins at the second item and gives -1 when nothing fits, so a usable
    // index is at least 1.
    if (batchItem_ < 1) {
        Dialogs().message(DialogIcon::None, AppTitle(), QStringLiteral("一括取込用車両が見つかりません。"));
        End();
        return;
    }
    const QString top = Dialogs().chooseFolder(QStringLiteral("ﾊﾞｯｸｱｯﾌﾟﾃﾞｰﾀの一括取込を行います。ﾃﾞｰﾀが存在するﾄｯﾌﾟﾌｫﾙﾀﾞｰを\n"
                                                              "指定してください。通常は、「運行ﾃﾞｰﾀﾊﾞｯｸｱｯﾌﾟ先」を指定してください。"),
                                               config.CardDataBackup.Dir);
    Yield();
    if (top.isEmpty()) {
        host_.WriteOpMsg(QStringLiteral("キャンセルしました。"));
        End();
        return;
    }
    host_.WriteOpMsg(QStringLiteral("バックアップデータ一括取込 (エラーチェック開始)"));
    // One entry per backup folder: a folder holding both track files is imported once (the
    // import takes "MtkData" first anyway).
    for (const QString& file : GetFilesMostDeep(top, QStringLiteral("MtkData*"))) {
        const QString folder = QFileInfo(file).path();
        if (!folders_.contains(folder))
            folders_ << folder;
    }
    if (folders_.isEmpty()) {
        Dialogs().message(DialogIcon::None, AppTitle(), QStringLiteral("指定のフォルダー以下には、バックアップデータが存在しません。"));
        End();
        return;
    }
    const QString list = ErrorListPath();
    // LogOut appends, so a list left from an earlier run would be mixed with the new one. Whether
    // the old list is gone is tested by looking for the file again.
    DeletePath(list, false);
    if (QFileInfo::exists(list)) {
        Dialogs().message(DialogIcon::None, AppTitle(),
                          QStringLiteral("ログファイルが削除できません。\n開いている場合は、閉じてください。"));
        End();
        return;
    }

    const Check check = CheckFolders();
    host_.WriteOpMsg(QStringLiteral("バックアップデータ一括取込 (エラーチェック終了)"));
    const int count = folders_.size();
    if (check.errors > 0) {
        // Closes the table that CheckFolders began; errors above 0 means that its header and at
        // least one row are already in the file.
        LogOut(list, kRule);
        if (!check.unknownDrivers.isEmpty()) {
            LogOut(list, QString());
            LogOut(list, QStringLiteral("また、以下は、乗務員マスターに登録する必要があると思われる、乗務員名一覧です。"));
            LogOut(list, QString());
            LogOut(list, kRule);
            for (const QString& name : check.unknownDrivers)
                LogOut(list, name);
            LogOut(list, kRule);
        }
        host_.WriteOpMsg(QStringLiteral("バックアップデータ一括取込中止"));
        Dialogs().message(DialogIcon::None, AppTitle(),
                          QStringLiteral("取込前に、整合性エラーが発生しました。\n※エラー発生件数：%1/%2件\n\n"
                                         "[OK]ボタンを押して、内容を確認してください。")
                              .arg(check.errors)
                              .arg(count));
        if (!Dialogs().openWithDesktop(list))
            ShowBulkError(QStringLiteral("エラーリストを開けません。"), 0);
        End();
        return;
    }
    if (!Dialogs().askYesNo(AppTitle(), QStringLiteral("整合性の確認が終了しましたので、一括取込を開始します。\n"
                                                       "なお、取込を開始すると、途中で中断することはできません。\n"
                                                       "※取込件数：%1件\n\nよろしいですか？")
                                            .arg(count))) {
        End();
        return;
    }
    // Pass 2: the window stays disabled from the first folder to the end of the run, pauses
    // included, so nothing else can be started in between.
    host_.SetWindowEnabled(false);
    next_ = 0;
    // The first folder starts without a pause. Start can return while this import is still under
    // way; the other folders follow from signals and timers.
    ImportNext();
}

// Takes the second part of the folder's own name as the driver: "a_DRV_b_c" has four parts and
// looks for the item "DRV", while "a_DRV_b" has three and gives -1 with driverName left as it was.
// The path must not end in a separator, or fileName() would be empty and the folder would count as
// badly named.
int BulkImport::DriverItemFor(const QString& folder, QString* driverName) const
{
    const QStringList parts = QFileInfo(folder).fileName().split(QLatin1Char('_'));
    if (parts.size() < 4)
        return -1;
    *driverName = parts[1];
    const QStringList items = host_.DriverItems();
    // Item 0 is the unselected entry, so the search begins at 1 and 0 is free to mean "no such
    // driver". The comparison is exact, case included, and the first of two equal names wins.
    for (int i = 1; i < items.size(); ++i)
        if (items[i] == parts[1])
            return i;
    return 0;
}

void BulkImport::WriteListHeader()
{
    const QString list = ErrorListPath();
    LogOut(list, QStringLiteral("＊＊＊ 一括取込エラーリスト ＊＊＊   ")
                     + QDateTime::currentDateTime().toString(QStringLiteral("yyyy/MM/dd H:mm:ss")));
    LogOut(list, QString());
    LogOut(list, QStringLiteral("以下のフォルダーに関し、エラーが発生しました。"));
    LogOut(list, QString());
    LogOut(list, kRule);
}

BulkImport::Check BulkImport::CheckFolders()
{
    Check check;
    for (const QString& folder : folders_) {
        QString driver;
        const int item = DriverItemFor(folder, &driver);
        QString error;
        if (item < 0)
            error = QStringLiteral("[フォルダー名不正]");
        else if (item == 0) {
            error = QStringLiteral("[乗務員マスター無]");
            // A missing driver is named once, while errors counts folders: three folders of one
            // unknown driver give errors = 3 and a single name.
            if (!check.unknownDrivers.contains(driver))
                check.unknownDrivers << driver;
        }
        if (error.isEmpty())
            continue;
        // The header is written with the first error, so a check without errors leaves no list
        // file behind.
        if (check.errors == 0)
            WriteListHeader();
        LogOut(ErrorListPath(), error + QLatin1Char('\t') + QDir::toNativeSeparators(folder));
        ++check.errors;
    }
    return check;
}

// Starts the folder at next_ or, when next_ has passed the last one, reports the result and ends
// the run.
void BulkImport::ImportNext()
{
    if (!running_)
        return;
    if (next_ >= folders_.size()) {
        // A failure count above 0 means that FolderDone has begun a list, which gets its closing
        // rule here before it is opened.
        if (failed_ > 0)
            LogOut(ErrorListPath(), kRule);
        QString text = QStringLiteral("バックアップデータ一括取込が終了しました。");
        if (failed_ > 0)
            text += QStringLiteral("\n※エラー発生件数：%1/%2件").arg(failed_).arg(folders_.size());
        Dialogs().message(DialogIcon::None, AppTitle(), text);
        if (failed_ > 0 && !Dialogs().openWithDesktop(ErrorListPath()))
            ShowBulkError(QStringLiteral("エラーリストを開けません。"), 0);
        End();
        return;
    }
    const QString folder = folders_[next_];
    QString driver;
    const int item = DriverItemFor(folder, &driver);
    if (item >= 1) {
        // The lists are operated as the operator would do it, and the Yield after each selection
        // lets events raised by their handlers run before the next step.
        host_.SelectDriverItem(item);
        Yield();
        host_.SelectTruckItem(batchItem_);
        Yield();
    }
    host_.SetWindowEnabled(false);
    // The flag and the time limit must be set before StartReadData, since a refused import can
    // signal its end inside that call. Set afterwards, the signal would be ignored and the folder
    // would sit until the limit ran out.
    waiting_ = true;
    waitLimit_.start(waitLimitMs_);
    // A refused start ends the import at once, through the same end signal.
    import_.StartReadData(folder);
}

void BulkImport::OnImportEnded()
{
    // A signal that comes after the wait has expired or the run was aborted finds a flag cleared
    // and is dropped, so next_ does not advance twice for one folder.
    if (!running_ || !waiting_)
        return;
    FolderDone(import_.LastRegistered());
}

void BulkImport::OnWaitExpired()
{
    if (!running_ || !waiting_)
        return;
    // A dialogue that stays silent must not hold up the rest of the run.
    waiting_ = false;
    // waiting_ is already false, so an end signal raised inside Abort is ignored and the folder is
    // counted once, by the call below.
    import_.Abort();
    FolderDone(false);
}

void BulkImport::FolderDone(bool registered)
{
    waiting_ = false;
    waitLimit_.stop();
    if (!registered) {
        // Pass 2 begins only after a check without errors, so no list exists yet and the first
        // failed import has to write the header.
        if (failed_ == 0)
            WriteListHeader();
        LogOut(ErrorListPath(), QStringLiteral("[取込エラー]") + QLatin1Char('\t') + QDir::toNativeSeparators(folders_[next_]));
        ++failed_;
    }
    ++next_;
    // The single import enabled the window; the run keeps it disabled until its end.
    host_.SetWindowEnabled(false);
    // The next folder is started by the timer and not by a direct call, so the importer's signal
    // handler can return first and the call stack does not grow with the number of folders.
    pause_.start(pauseMs_);
}

void BulkImport::Abort()
{
    if (!running_)
        return;
    pause_.stop();
    waitLimit_.stop();
    waiting_ = false;
    // waiting_ is cleared before this call, otherwise an end signal from the importer would book
    // the folder and start the pause timer again. Unlike End, this method neither enables the
    // window nor emits finished().
    import_.Abort();
    TheConfig().FlashDataConfig.DReport = savedDReport_;
    running_ = false;
}

void BulkImport::End()
{
    pause_.stop();
    waitLimit_.stop();
    waiting_ = false;
    TheConfig().FlashDataConfig.DReport = savedDReport_;
    running_ = false;
    host_.SetWindowEnabled(true);
    // Emitted last, so that a listener finds running_ false, the setting restored and the window
    // enabled, and may start a new run at once.
    emit finished();
}
