/*
 * Carries out the two bulk runs, ideal speed reports and support reports, around one shared report
 * writer. RunIdealSpeedReports saves the options, copies them into the shared report block, calls
 * the writer, then reads the block's counts to tell the user about drivers left out.
 * RunSupportReports only sets the bike mode around the same call. Both answer with a RunEnd that
 * tells the window to hide or stay open, and a cancelled run stays open.
 */
#include "batch/BulkReportRuns.h"

#include "batch/WaveSheetSettings.h"
#include "core/CommonHelpers.h"
#include "core/ConfigLoader.h"
#include "core/DialogService.h"
#include "core/FileHelpers.h"
#include "core/GlobalConfig.h"
#include "core/SettingsStore.h"
#include "core/clsAlarmLong.h"
#include "platform/Cp932.h"
#include "reports/daily/DailyReportBatch.h"


#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>

namespace BulkReports {

namespace {

const QString kApp = QStringLiteral("Vantelo");
const QString kSection = QStringLiteral("FindSettings");
const QString kProgramTitle = QStringLiteral("ロダミナ");
const QString kRule = QString(40, u'=');

// Empty until SetBulkReportWriter installs a replacement; CallBulkReportWriter then uses that in
// place of the daily report output.
BulkReportWriter& Writer()
{
    static BulkReportWriter writer;
    return writer;
}

qint32 SettingNumber(const char* key, const char* defaultValue)
{
    return BoxNumber(GetIniSetting(kApp, kSection, QString::fromLatin1(key), QString::fromLatin1(defaultValue)));
}

void Save(const char* key, const QString& value)
{
    SaveIniSetting(kApp, kSection, QString::fromLatin1(key), value);
}

bool Cancelled(const clsAlarmLong* progValue)
{
    return progValue && progValue->CancelRequested();
}

}   // namespace

void SetBulkReportWriter(BulkReportWriter writer)
{
    Writer() = std::move(writer);
}

void CallBulkReportWriter(const BulkReportCall& call)
{
    if (Writer()) {
        Writer()(call);
        return;
    }
    // The output function takes the picture by reference, so a caller without one gets a throwaway
    // image that lives as long as the call.
    QImage scratch;
    DailyReport::OutputDailyReports(call.Picture ? *call.Picture : scratch, call.Status, call.TripList, call.ProgMax,
                                    call.ProgValue, call.OutputFolder, call.SheetFlag);
}

// Brings stored values into the range the run can use, so a missing or odd entry cannot stop the
// window from opening.
IdealReportOptions ReadIdealReportSettings()
{
    IdealReportOptions o;
    const qint32 pattern = SettingNumber("KairiPrintPattern", "3");
    // A kind the window cannot show is run (and saved) as "両方".
    o.PrintPattern = static_cast<qint16>(pattern >= 1 && pattern <= 3 ? pattern : 3);
    o.HabaLow = GetIniSetting(kApp, kSection, QStringLiteral("KairiHabaLow"), QStringLiteral("5"));
    o.HabaHigh = GetIniSetting(kApp, kSection, QStringLiteral("KairiHabaHigh"), QStringLiteral("20"));
    o.GraphScale = SettingNumber("KairiGraphScale", "5") == 5 ? 5 : 1;
    o.Address = SettingNumber("KairiAddress", "0") != 0;
    o.WorstTotal = SettingNumber("WorstTotalFlg", "0") != 0;
    o.OutputFolder = GetIniSetting(kApp, kSection, QStringLiteral("KairiOutPath"), GetMyDocumentsPath());
    // A saved folder may have been removed since, or sit on a drive that is no longer connected.
    if (!ExistsPath(o.OutputFolder, true))
        o.OutputFolder = GetMyDocumentsPath();
    return o;
}

void SaveIdealOutputFolder(const QString& folder)
{
    Save("KairiOutPath", folder);
}

// The output folder and the worst-total switch are not written here; each has its own save
// function, and a caller changing them must call it too.
void SaveIdealReportSettings(const IdealReportOptions& options)
{
    const qint16 pattern = options.PrintPattern >= 1 && options.PrintPattern <= 3 ? options.PrintPattern : 3;
    Save("KairiPrintPattern", QString::number(pattern));
    Save("KairiHabaLow", options.HabaLow);
    Save("KairiHabaHigh", options.HabaHigh);
    Save("KairiGraphScale", QString::number(options.GraphScale == 1 ? 1 : 5));
    Save("KairiAddress", options.Address ? QStringLiteral("1") : QStringLiteral("0"));
}

void SaveWorstTotalSetting(bool worstTotal)
{
    Save("WorstTotalFlg", worstTotal ? QStringLiteral("1") : QStringLiteral("0"));
}

// Everything the writer needs beyond the BulkReportCall goes through this block, so it has to be
// filled before the call.
void FillIdealSpeedBlock(DailyReport::IdealSpeedReportSettings& block, const IdealReportOptions& options)
{
    const qint16 choice = options.PrintPattern >= 1 && options.PrintPattern <= 3 ? options.PrintPattern : 3;
    block.IdealSpeedReportMode = true;
    block.GraphChoice = choice;
    // Pattern 1 leaves the graph out; 2 and 3 ask for it.
    block.IdealGraphWanted = choice == 2 || choice == 3;
    block.Scale = options.GraphScale == 1 ? 1 : 5;
    block.Address = options.Address;
    const qint32 a = BoxNumber(options.HabaLow);
    const qint32 b = BoxNumber(options.HabaHigh);
    // The limits may be typed in either order: 20 and 5 give a low of 5 and a high of 20.
    block.KairiHabaLow = std::min(a, b);
    block.KairiHabaHigh = std::max(a, b);
    // Start at 0 so that the counts read after the run belong to that run alone.
    block.PeopleCount = 0;
    block.UnprintedCount = 0;
    block.WorstTotalFlg = options.WorstTotal;
    block.LogFile = NotOutputListPath(options.OutputFolder);
}

QString NotOutputListPath(const QString& folder)
{
    return QDir(folder).filePath(QString::fromUtf8(kNotOutputListName));
}

bool DeleteNotOutputList(const QString& path)
{
    DeletePath(path, false);
    // The file's absence decides, not the result of the deletion, so a list that never existed
    // counts as deleted.
    if (!QFileInfo::exists(path))
        return true;
    Dialogs().message(DialogIcon::None, kProgramTitle,
                      QStringLiteral("ログファイル(") + path + QStringLiteral(")が削除できません。\n")
                          + QStringLiteral("開いている場合は、閉じてください。"));
    return false;
}

// Adds to the end of the list already there. The file is opened without text mode, so the line
// ends are written out as they are; 3 of 12 gives "計 3/12人" between two rules.
bool AppendNotOutputTotals(const QString& path, qint32 notOutput, qint32 people)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
        return false;
    const QString text = kRule + QStringLiteral("\r\n") + QStringLiteral("計 %1/%2人").arg(notOutput).arg(people)
                         + QStringLiteral("\r\n") + kRule + QStringLiteral("\r\n");
    return file.write(ToCp932(text)) >= 0;
}

QString NotOutputQuestion(qint32 notOutput, qint32 people)
{
    return QStringLiteral("出力条件/データにより、乖離グラフ未出力データがあります。\n※未出力乗務員数：%1/%2人\n\n内容を確認しますか？")
        .arg(notOutput)
        .arg(people);
}

RunEnd RunIdealSpeedReports(const IdealReportOptions& options, const QString& tripList, clsAlarmLong* progMax,
                            clsAlarmLong* progValue, const std::function<void(const QString&)>& status,
                            QImage* picture)
{
    // A request made before the start leaves the settings and the shared block untouched.
    if (Cancelled(progValue))
        return RunEnd::StayOpen;
    SaveIdealReportSettings(options);
    DailyReport::IdealSpeedReportSettings& block = DailyReport::TheReportRun().IdealSpeedReport;
    FillIdealSpeedBlock(block, options);
    SaveWorstTotalSetting(options.WorstTotal);

    BulkReportCall call;
    call.TripList = tripList;
    call.ProgMax = progMax;
    call.ProgValue = progValue;
    call.OutputFolder = options.OutputFolder;
    call.SheetFlag = 0;   // always one workbook per driver and vehicle
    call.Status = status;
    call.Picture = picture;
    try {
        CallBulkReportWriter(call);
    } catch (...) {
        // The switches must not stay on for the single daily report.
        DailyReport::ClearIdealSpeedSwitches(block);
        throw;
    }
    // The counts and the log path are still read from the block below, so the clearing has to
    // leave them alone.
    DailyReport::ClearIdealSpeedSwitches(block);

    // After a cancel the counts cover only part of the trips, so neither totals nor question
    // follow.
    if (Cancelled(progValue))
        return RunEnd::StayOpen;
    if (block.UnprintedCount < 1)
        return RunEnd::Hide;
    // Written before the question, so the list already ends with its totals when the user opens
    // it.
    AppendNotOutputTotals(block.LogFile, block.UnprintedCount, block.PeopleCount);
    if (!Dialogs().askYesNo(kProgramTitle, NotOutputQuestion(block.UnprintedCount, block.PeopleCount)))
        return RunEnd::Hide;
    // If the list cannot be opened the window stays, so the user is not left without it.
    return Dialogs().openWithDesktopOrTell(block.LogFile) ? RunEnd::Hide : RunEnd::StayOpen;
}

// Mode 1 is a bike run whatever the flag says; mode 2 is one only while standardOnly is false; any
// other mode is not.
bool SupportRunBikes(qint16 bbMode, bool standardOnly)
{
    return bbMode == 1 || (bbMode == 2 && !standardOnly);
}

RunEnd RunSupportReports(const QString& tripList, const QString& folder, qint32 sheetFlag, bool bikes,
                         clsAlarmLong* progMax, clsAlarmLong* progValue,
                         const std::function<void(const QString&)>& status, QImage* picture)
{
    if (Cancelled(progValue))
        return RunEnd::StayOpen;
    {
        // The inner block ends the bike mode as soon as the writer returns or throws, before the
        // result is worked out.
        BikeModeScope scope(bikes);
        BulkReportCall call;
        call.TripList = tripList;
        call.ProgMax = progMax;
        call.ProgValue = progValue;
        call.OutputFolder = folder;
        call.SheetFlag = sheetFlag;
        call.Status = status;
        call.Picture = picture;
        CallBulkReportWriter(call);
    }
    return Cancelled(progValue) ? RunEnd::StayOpen : RunEnd::Hide;
}

} // namespace BulkReports
