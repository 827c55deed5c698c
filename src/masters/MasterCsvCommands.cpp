/*
 * Runs the CSV export, import and replacing save behind a master page, putting the dialogs and
 * status texts around the work done in MasterCsv.h. Export builds the whole file in memory and
 * then writes it. Import reads a file into the page's list and marks the page as holding pending
 * CSV rows; apart from the GIS files of type 88, which go to their own importers, it leaves the
 * database alone. The save later collects the marked list rows and replaces the master with them,
 * so the list is what carries the data between the two steps.
 */
#include "masters/MasterCsvCommands.h"

#include "core/CompanionPrograms.h"
#include "core/DbConnection.h"
#include "core/DialogService.h"
#include "core/FileHelpers.h"
#include "masters/GisPointImport.h"
#include "masters/MasterCsv.h"
#include "masters/MasterPage.h"
#include "platform/Cp932.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

namespace {

const QString kCsvFilter = QStringLiteral("CSV (カンマ区切り) (*.csv)");

// Both callbacks keep a reference to the page, so the result must not outlive it.
MasterCsvStatus StatusOf(MasterPage& page)
{
    MasterCsvStatus s;
    s.Info = [&page](const QString& text) { page.SetStatusInfo(text); };
    // The page shows the running count of a GIS import where it shows its progress.
    s.DataCount = [&page](const QString& text) { page.SetStatusInfo(text); };
    return s;
}

} // namespace

// Exports the rows matching the page's current search keyword, not necessarily the whole master.
// Cancelling the file dialog or declining the overwrite ends it with nothing written.
void ExportMasterCsv(MasterPage& page)
{
    const int type = page.ConfigType();
    const QString path = Dialogs().chooseSaveFile(QString(), QDir(GetDesktopPath()).filePath(MasterCsvProposedName(type)), kCsvFilter);
    if (path.isEmpty())
        return;
    if (QFileInfo::exists(path)) {
        if (!Dialogs().askYesNo(QStringLiteral("上書き確認"), path + QStringLiteral("は既に存在します。\n上書きしますか？")))
            return;
        QFile::remove(path);
    }
    QByteArray bytes;
    qint64 count = 0;
    QString error;
    page.SetStatusInfo(QStringLiteral("0/0件のデータをエクスポート中..."));
    const bool built = BuildMasterCsv(TheDb(), type, page.SearchKeyword(), &bytes, &count, &error, [&page](qint64 done, qint64 total) {
        page.SetStatusInfo(QString::number(done) + QLatin1Char('/') + QString::number(total) + QStringLiteral("件のデータをエクスポート中..."));
    });
    QFile file(path);
    if (built) {
        // A short write counts as a failure too: the byte count must match exactly. The reason
        // goes into error, which is tested below along with built, since built only tells whether
        // the query and layout succeeded.
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size()) {
            error = file.errorString();
        }
        file.close();
    }
    page.SetStatusInfo(QString());
    if (!built || !error.isEmpty()) {
        Dialogs().message(DialogIcon::Warning, QStringLiteral("CSV出力エラー"), QStringLiteral("出力中にエラーが発生しました。\n") + error);
        return;
    }
    if (Dialogs().askYesNo(QStringLiteral("CSV出力完了"), QString::number(count)
                               + QStringLiteral("件のデータをエクスポートしました。\nファイルを編集しますか？")))
        OpenFileInSpreadsheet(path);
}

// Every check comes before the list is touched: a missing file, a wrong encoding or a failed row
// leaves the page's rows as they were.
void ImportMasterCsv(MasterPage& page)
{
    const int type = page.ConfigType();
    const QString path = Dialogs().chooseOpenFile(QStringLiteral("CSVファイルの選択"), GetDesktopPath(), kCsvFilter);
    if (path.isEmpty())
        return;
    if (!QFileInfo::exists(path)) {
        Dialogs().message(DialogIcon::Warning, QStringLiteral("確認"), path + QStringLiteral("は存在しません。"));
        return;
    }
    // The GIS importers take over the whole job, so their files skip the encoding check, the row
    // check and the pending state below. A file of neither kind is read as an ordinary master CSV.
    if (type == 88) {
        switch (GisFileKindOf(path)) {
        case GisFileKind::Replace: ImportGisPointsReplace(path, StatusOf(page)); return;
        case GisFileKind::Append: ImportGisPointsAppend(path, StatusOf(page)); return;
        case GisFileKind::None: break;
        }
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        Dialogs().message(DialogIcon::Warning, QStringLiteral("CSV読込エラー"),
                          QStringLiteral("Csvファイル読込中にエラーが発生しました。\n") + file.errorString());
        return;
    }
    const QByteArray bytes = file.readAll();
    file.close();
    // Must run on the raw bytes, before the conversion below would turn text of another encoding
    // into garbled names.
    if (const QString why = MasterCsvEncodingError(bytes); !why.isEmpty()) {
        Dialogs().message(DialogIcon::Warning, QStringLiteral("CSV読込エラー"),
                          QStringLiteral("Csvファイル読込中にエラーが発生しました。\n") + why);
        return;
    }
    const QString text = FromCp932(bytes);
    MasterCsvOptions options = MasterCsvOptions::FromConfig(type);
    // A large file takes a while: the count is shown and the window kept painted, a few
    // times a second rather than for every line.
    QElapsedTimer shown;
    shown.start();
    options.Progress = [&page, &shown](qint64 done, qint64 total) {
        // The first and last calls always get through, so the count starts at 0 and ends complete.
        // In between, record 1500 of 5000 arriving 120 ms after the last update is skipped.
        if (done != 0 && done != total && shown.elapsed() < 200)
            return;
        shown.restart();
        page.SetStatusInfo(QString::number(done) + QLatin1Char('/') + QString::number(total) + QStringLiteral("件のデータを読み込み中..."));
        // User input is held back because the import is still on the stack: a click handled here
        // could start another command on the same page.
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    };
    const MasterLookups lookups = LoadMasterLookups(TheDb(), type);
    std::vector<MasterCsvRow> rows;
    MasterCsvMessage message;
    const MasterCsvReadResult result = ParseMasterCsv(text, options, lookups, &rows, &message);
    if (result != MasterCsvReadResult::Ok) {
        // An empty text means the operator chose to stop at an unknown address, which needs no
        // further box.
        if (!message.Text.isEmpty())
            Dialogs().message(DialogIcon::Warning, message.Title, message.Text);
        page.SetStatusInfo(QString());
        return;
    }
    const QString n = QString::number(rows.size());
    std::vector<MasterGridRow> grid;
    grid.reserve(rows.size());
    for (size_t i = 0; i < rows.size(); ++i) {
        MasterGridRow g;
        g.Cells = MasterCsvGridRow(type, rows[i]);
        // Marks the row for the save, which skips rows whose RowData is 0.
        g.RowData = 1;
        grid.push_back(std::move(g));
        page.SetStatusInfo(QString::number(i + 1) + QLatin1Char('/') + n + QStringLiteral("件のデータを読み込み中..."));
    }
    page.ShowGridRows(std::move(grid));
    Dialogs().message(DialogIcon::Information, QStringLiteral("CSV読込完了"),
                      n + QStringLiteral("件のデータを読み込みました。\nデータベースに反映するには「更新」ボタンを押してください。"));
    page.SetStatusInfo(QString());
    page.SetCsvPending(true);
    page.SetListCaption(path, QColor(0, 0, 255), QStringLiteral("1"));
}

// Works from the list's cells, not from the file, which is not read again. A live row of the
// master without a marked line here counts as missing and is logically deleted, within the
// exceptions listed at ReplaceMasterFromCsv.
void SaveMasterCsvReplacement(MasterPage& page)
{
    Dialogs().message(DialogIcon::Information, QStringLiteral("更新確認"),
                      QStringLiteral("データをCsvファイルの内容に書き換えます。\n現在登録されているマスタは全て削除されます。"));
    if (!Dialogs().askYesNo(QStringLiteral("更新確認"), QStringLiteral("データを更新しますか？")))
        return;
    std::vector<MasterCsvRow> rows;
    for (const MasterGridRow& g : page.GridRows())
        if (g.RowData != 0)
            rows.push_back(MasterCsvRowFromGrid(page.ConfigType(), g.Cells));
    // Stops before the replacement, where an empty set would leave every row of the master missing
    // from the file.
    if (rows.empty()) {
        Dialogs().message(DialogIcon::Information, QStringLiteral("確認"), QStringLiteral("編集されたデータはありません。"));
        return;
    }
    QString failedId, error;
    bool failedUpdate = false;
    if (!ReplaceMasterFromCsv(TheDb(), page.ConfigType(), rows, &failedId, &error, &failedUpdate)) {
        // A failure at one row gives two boxes: the first names the ID and the database's reason,
        // the second only reports that the update failed. Without an ID, the second box carries
        // the reason itself.
        if (!failedId.isEmpty())
            Dialogs().message(DialogIcon::Critical, QStringLiteral("登録エラー"),
                              QStringLiteral("【ID番号：") + failedId
                                  + (failedUpdate ? QStringLiteral("】の更新中にエラーが発生しました。\n")
                                                  : QStringLiteral("】の登録中にエラーが発生しました。\n"))
                                  + error);
        Dialogs().message(DialogIcon::Critical, QStringLiteral("更新エラー"),
                          QStringLiteral("更新処理中にエラーが発生しました。\n") + (failedId.isEmpty() ? error : QString()));
        return;
    }
    Dialogs().message(DialogIcon::Information, QStringLiteral("確認"), QStringLiteral("データをCsvファイルの内容で更新しました。"));
    page.RefreshMasterList();
}
