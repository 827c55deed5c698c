/*
 * Brings a card's trip data into a local work folder and clears the data afterwards.
 * CopyCardToWorkFolder, ExtractCardArchives and CheckWorkFolderLayout must run in that order, as
 * each works on what the one before left in the work folder. An archive found there tells the
 * second step that there is something to unpack, and the marker file it then writes tells the
 * third which page numbering to expect. Names are looked up without regard to case, because cards
 * can spell them differently.
 */
#include "import/CardWorkFolder.h"

#include "core/ArchiveWrappers.h"
#include "core/CommonHelpers.h"
#include "core/DialogService.h"
#include "core/FileHelpers.h"
#include "platform/Cp932.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

namespace {

// Hidden and system entries are included, so they are copied and cleared too, and a ".backup"
// folder is found where a leading dot hides a name. Without NoDotAndDotDot the recursive copy
// would climb into the parent folder.
constexpr QDir::Filters kEntries = QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot;

// Copies a folder with everything below it, overwriting files of the same name.
bool CopyFolder(const QString& from, const QString& to, QString* error)
{
    if (!QDir().mkpath(to)) {
        *error = to + QStringLiteral("を作成できません");
        return false;
    }
    const QFileInfoList entries = QDir(from).entryInfoList(kEntries);
    for (const QFileInfo& e : entries) {
        const QString target = QDir(to).filePath(e.fileName());
        // Links to folders are not entered, so a link that points back up cannot make the
        // recursion endless.
        if (e.isDir() && !e.isSymLink()) {
            // The first failure ends the whole copy. What was copied so far stays in place until
            // the next CopyCardToWorkFolder empties the work folder.
            if (!CopyFolder(e.filePath(), target, error))
                return false;
            continue;
        }
        if (QFileInfo::exists(target)) {
            // QFile::copy does not overwrite, so an old target has to go first, and on Windows a
            // read-only file cannot be removed until it is made writable.
            QFile(target).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
            QFile::remove(target);
        }
        if (!QFile::copy(e.filePath(), target)) {
            *error = e.filePath() + QStringLiteral("をコピーできません");
            return false;
        }
    }
    return true;
}

bool CopyFile(const QString& from, const QString& to, QString* error)
{
    if (QFileInfo::exists(to)) {
        QFile(to).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        QFile::remove(to);
    }
    if (QFile::copy(from, to))
        return true;
    *error = from + QStringLiteral("をコピーできません");
    return false;
}

// An empty path, which is FindNoCase's answer for a missing name, counts as not there, so lookups
// can be passed in directly.
bool IsFolder(const QString& path) { return !path.isEmpty() && QFileInfo(path).isDir(); }
bool IsFile(const QString& path) { return !path.isEmpty() && QFileInfo(path).isFile(); }

} // namespace

CardWorkFolder::CardWorkFolder(const QString& drive, const QString& workFolder, bool subRead)
    : drive_(drive), workFolder_(workFolder), subRead_(subRead)
{
}

QString CardWorkFolder::DefaultWorkFolder()
{
    return QDir(GetMyDocumentsPath()).filePath(QStringLiteral("WorkPath"));
}

QString CardWorkFolder::sourceFolder() const
{
    const QString name = subRead_ ? QStringLiteral(".backup") : QStringLiteral("drvdata");
    const QString found = FindNoCase(drive_, name);
    // Without such a folder on the card the path is built all the same; archiveIn then finds
    // nothing in it, and the copy falls back to the loose folders.
    return found.isEmpty() ? QDir(drive_).filePath(name) : found;
}

// Tries the exact name first, which decides the matter when a case-sensitive volume holds both
// "chart" and "Chart". Otherwise the first entry that differs only in case is taken, such as
// "CHART" for "chart", and its own spelling is returned. An empty result means not found.
QString CardWorkFolder::FindNoCase(const QString& folder, const QString& name)
{
    if (folder.isEmpty() || name.isEmpty())
        return QString();
    const QDir dir(folder);
    const QString exact = dir.filePath(name);
    if (QFileInfo::exists(exact))
        return exact;
    const QStringList entries = dir.entryList(kEntries);
    for (const QString& e : entries)
        if (e.compare(name, Qt::CaseInsensitive) == 0)
            return dir.filePath(e);
    return QString();
}

void CardWorkFolder::log(const QString& text) const
{
    if (log_)
        log_(text);
}

QString CardWorkFolder::archiveIn(const QString& folder) const
{
    // The plain tar wins when a card holds both.
    const QString tar = FindNoCase(folder, QStringLiteral("alldata.tar"));
    // IsFile also passes over a folder that happens to bear the archive's name.
    if (IsFile(tar))
        return tar;
    const QString tgz = FindNoCase(folder, QStringLiteral("alldata.tgz"));
    return IsFile(tgz) ? tgz : QString();
}

bool CardWorkFolder::CopyCardToWorkFolder()
{
    QString title = QStringLiteral("フォルダ作成エラー");
    QString text = QStringLiteral("運行データ取込フォルダ作成中にエラーが発生しました。");
    QString description;
    // Captures title and text by reference, so each stage sets them before its first step that can
    // fail, and this one exit shows the words of the stage that was running.
    auto fail = [&]() {
        Dialogs().message(DialogIcon::Critical, title, text + QStringLiteral("\n\n") + description);
        return false;
    };

    if (!QDir().mkpath(workFolder_)) {
        description = workFolder_ + QStringLiteral("を作成できません");
        return fail();
    }

    title = QStringLiteral("ファイル削除エラー");
    text = QStringLiteral("運行データ取込フォルダ内クリア中にエラーが発生しました。");
    // Remains of an earlier read must go first: an old alldata.tar would be unpacked by
    // ExtractCardArchives in place of loose folders, and old chart pages could satisfy the layout
    // check for a card that lacks them.
    const QFileInfoList old = QDir(workFolder_).entryInfoList(kEntries);
    for (const QFileInfo& e : old) {
        // A link to a folder goes to QFile::remove, so the files behind it are not deleted.
        const bool removed = e.isDir() && !e.isSymLink() ? QDir(e.filePath()).removeRecursively()
                                                         : QFile::remove(e.filePath());
        if (!removed) {
            description = e.filePath() + QStringLiteral("を削除できません");
            return fail();
        }
    }

    const QString archive = archiveIn(sourceFolder());
    if (!archive.isEmpty()) {
        title = QStringLiteral("運行データコピーエラー");
        text = QStringLiteral("運行データをUSBからローカルへのコピー中にエラーが発生しました。");
        // The copy gets a fixed lower-case name whatever the card's spelling: "ALLDATA.TAR"
        // arrives as "alldata.tar". With an archive present the loose folders are not looked at.
        const QString target = QDir(workFolder_).filePath(archive.endsWith(QStringLiteral(".tar"), Qt::CaseInsensitive)
                                                              ? QStringLiteral("alldata.tar")
                                                              : QStringLiteral("alldata.tgz"));
        if (!CopyFile(archive, target, &description))
            return fail();
        return true;
    }

    // Folder form: always from the card's root, whichever data folder was chosen.
    title = QStringLiteral("運行データ Not Found");
    const QString chart = FindNoCase(drive_, QStringLiteral("chart"));
    if (!IsFolder(chart)) {
        text = QStringLiteral("Chartフォルダが存在しません。");
        return fail();
    }
    const QString events = FindNoCase(drive_, QStringLiteral("events"));
    if (!IsFolder(events)) {
        text = QStringLiteral("Eventsフォルダが存在しません。");
        return fail();
    }
    title = QStringLiteral("運行データコピーエラー");
    text = QStringLiteral("運行データをUSBからローカルへのコピー中にエラーが発生しました。");
    if (!CopyFolder(chart, QDir(workFolder_).filePath(QStringLiteral("chart")), &description) ||
        !CopyFolder(events, QDir(workFolder_).filePath(QStringLiteral("events")), &description))
        return fail();
    // This file is optional: a card without it passes, but a failed copy of an existing one stops
    // the read.
    const QString route = FindNoCase(drive_, QStringLiteral("route1.dat"));
    if (IsFile(route) && !CopyFile(route, QDir(workFolder_).filePath(QStringLiteral("route1.dat")), &description))
        return fail();
    return true;
}

bool CardWorkFolder::ExtractCardArchives()
{
    const QString archive = archiveIn(workFolder_);
    // No archive means that the folder form was copied, so there is nothing to unpack and this
    // step writes no marker.
    if (archive.isEmpty())
        return true;

    QString events = FindNoCase(workFolder_, QStringLiteral("events"));
    if (!IsFolder(events)) {
        // The folder is made before unpacking because the marker is written into it first.
        events = QDir(workFolder_).filePath(QStringLiteral("events"));
        if (!QDir().mkpath(events)) {
            log(workFolder_ + QStringLiteral("フォルダに異常があります"));
            return false;
        }
    }
    WriteOrvaneMarker(events);

    int result = ExtractTarArchive(owner_, archive, workFolder_);
    if (result != 0) {
        log(workFolder_ + QStringLiteral("/alldataファイルを解凍できません") + QStringLiteral(":0x") +
            QString::number(result));
        return false;
    }
    // Looked up only after unpacking, since the archive may have brought the folder in its own
    // spelling.
    const QString found = FindNoCase(workFolder_, QStringLiteral("chart"));
    const QString chart = IsFolder(found) ? found : QDir(workFolder_).filePath(QStringLiteral("chart"));
    // The pages are packed once more, with two-digit numbers: n = 1 looks for "data01.tgz" and n =
    // 10 for "data10.tgz". Gaps in the numbers are passed over, but a page that fails to unpack
    // ends the step. The contents land in the chart folder itself, where the layout check looks
    // for them.
    for (int n = 1; n <= 10; ++n) {
        const QString name = QStringLiteral("data%1.tgz").arg(n, 2, 10, QLatin1Char('0'));
        const QString page = FindNoCase(chart, name);
        if (!IsFile(page))
            continue;
        result = ExtractTarArchive(owner_, page, chart);
        if (result != 0) {
            log(page + QStringLiteral("を解凍できません") + QStringLiteral(":0x") + QString::number(result));
            return false;
        }
    }
    log(QStringLiteral("解凍終了"));
    return true;
}

void CardWorkFolder::WriteOrvaneMarker(const QString& eventsFolder)
{
    const QString path = QDir(eventsFolder).filePath(QStringLiteral("Orvane.dat"));
    // An old marker is removed under whatever spelling it has, so a case-sensitive volume does not
    // end up with two. The new one holds its own path as text, while the layout check asks only
    // whether the file exists.
    const QString old = FindNoCase(eventsFolder, QStringLiteral("Orvane.dat"));
    if (!old.isEmpty())
        QFile::remove(old);
    QFile f(path);
    if (f.open(QIODevice::WriteOnly))
        f.write(ToCp932(QDir::toNativeSeparators(path) + QStringLiteral("\r\n")));
}

bool CardWorkFolder::CheckWorkFolderLayout()
{
    const QString chart = FindNoCase(workFolder_, QStringLiteral("chart"));
    if (!IsFolder(chart)) {
        log(workFolder_ + QStringLiteral("/chartフォルダがありません"));
        return false;
    }
    const QString events = FindNoCase(workFolder_, QStringLiteral("events"));
    if (!IsFolder(events)) {
        log(workFolder_ + QStringLiteral("/eventsフォルダがありません"));
        return false;
    }
    // Of the events folder only the header is required here, and of the chart folder only the
    // first page; later pages are not checked.
    if (!IsFile(FindNoCase(events, QStringLiteral("header.dat")))) {
        log(QStringLiteral("headerファイルがありません"));
        return false;
    }
    // The marker says the newer recorder's layout, whose chart pages are numbered with two digits.
    if (IsFile(FindNoCase(events, QStringLiteral("Orvane.dat")))) {
        if (!IsFile(FindNoCase(chart, QStringLiteral("data01.dat")))) {
            log(QStringLiteral("data01ファイルがありません"));
            return false;
        }
    } else if (!IsFile(FindNoCase(chart, QStringLiteral("data1.dat")))) {
        log(QStringLiteral("data1ファイルがありません"));
        return false;
    }
    return true;
}

void CardWorkFolder::ClearCardData(bool registered)
{
    // The work folder goes before the operator is asked, so the local copy disappears even when
    // the answer is no.
    DeletePath(workFolder_, true);
    if (!registered)
        return;
    if (!Dialogs().askYesNo(QStringLiteral("メモリカード"),
                            QStringLiteral("二重読み込みを防止するためメモリカードのデータを消去します。") +
                                QStringLiteral("\n\n") + QStringLiteral("よろしいですか？")))
        return;
    const QString source = sourceFolder();
    // Uses the same test as the copy: an archive in the data folder means that this folder holds
    // the trip data, otherwise the loose folders at the card's root do.
    if (!archiveIn(source).isEmpty()) {
        // Every file of the data folder; its sub-folders stay.
        const QFileInfoList files = QDir(source).entryInfoList(QDir::Files | QDir::Hidden | QDir::System);
        for (const QFileInfo& f : files)
            DeletePath(f.filePath(), false);
        return;
    }
    // Each name is looked up again on the card, so a missing folder is simply passed over.
    for (const char* name : {"chart", "events"}) {
        const QString folder = FindNoCase(drive_, QString::fromLatin1(name));
        if (IsFolder(folder))
            DeletePath(folder, true);
    }
    const QString route = FindNoCase(drive_, QStringLiteral("route1.dat"));
    if (IsFile(route))
        DeletePath(route, false);
}
