// The batch menu's entries that need a report template find it as the build writes it (".xlsx")
// as well as under the ".xls" name the reports use, in any letter case.
#include "coregui/ReportTemplates.h"
#include "mainwindow/MainScreenControls.h"
#include "mainwindow/RegisterTemplates.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Creates an empty file, so a test that uses it depends on the file's name alone. A failed
// assertion returns from this helper only; the calling test runs on and fails at its own
// comparison.
void Touch(const QTemporaryDir& dir, const QString& name)
{
    QFile f(dir.filePath(name));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
}

// Builds the inputs of model 1 with a criterion history. Only the templates and the two switches
// vary between cases; fields not set here keep the defaults of MainControlInputs.
MainControlInputs Gps(const QSet<QString>& files, bool supplyFuel, bool temporaryStop)
{
    MainControlInputs in;
    in.SystemModel = 1;
    in.HasCriterionHistory = true;
    in.HasSupplyFuel = supplyFuel;
    in.UseTemporarilyStop = temporaryStop;
    in.ProgramFiles = files;
    return in;
}

} // namespace

TEST(MenuTemplates, EveryTemplateTheBuildWritesCountsAsPresent)
{
    RegisterAllReportTemplates();
    QTemporaryDir program;
    // The menu's templates saved under the names the build gives them.
    QStringList written;
    for (const QString& name : ProgramFolderTemplates()) {
        // Adding one letter turns the listed name into the build's name: "燃料集計表.xls" becomes
        // "燃料集計表.xlsx".
        const QString file = name + QLatin1Char('x');
        const std::unique_ptr<Workbook> book = BuildReportTemplate(file);
        // A listed name that yields no workbook is neither saved nor expected in the result.
        if (!book)
            continue;
        QString error;
        ASSERT_TRUE(book->save(QDir(program.path()).filePath(file), &error)) << error.toStdString();
        // The ".xls" name is kept, not the name of the saved file, because the lookup reports its
        // finds under ".xls".
        written << name;
    }
    const QSet<QString> present = PresentProgramTemplates(program.path());
    EXPECT_EQ(present, QSet<QString>(written.begin(), written.end()));
    // Named one by one because the set comparison above would also pass if every workbook had been
    // skipped and both sets were empty.
    for (const char* name : {"乗務員別運行一覧表.xls", "乗務員別ボタン一覧表.xls", "一時停止ランキングシート.xls", "燃料集計表.xls"})
        EXPECT_TRUE(present.contains(QString::fromUtf8(name))) << name;
}

TEST(MenuTemplates, BatchEntriesFollowTheirTemplatesModelAndSwitches)
{
    QTemporaryDir program;
    Touch(program, QStringLiteral("乗務員別運行一覧表.xlsx"));      // as the build writes it
    Touch(program, QStringLiteral("一時停止ランキングシート.xls"));  // an old installation's file
    Touch(program, QStringLiteral("燃料集計表.XLSX"));
    Touch(program, QStringLiteral("日報_GPS_IDEAL.xlsx"));
    Touch(program, QStringLiteral("乗務員別ボタン一覧表.xlsm"));      // not a template name
    const QSet<QString> files = PresentProgramTemplates(program.path());
    EXPECT_EQ(files, (QSet<QString>{QStringLiteral("乗務員別運行一覧表.xls"), QStringLiteral("一時停止ランキングシート.xls"),
                                    QStringLiteral("燃料集計表.xls"), QStringLiteral("日報_GPS_IDEAL.xls")}));

    // The order matters: the position of an entry here is its position in each case's `visible`
    // row.
    const char* entries[] = {"mnuJyomuList", "mnuJyomuBList", "mnuTemporarilyStopRank", "mnuNenpiList",
                             "mnuRptRealAndIdealSpeed", "mnuIdlingiList"};
    const struct {
        const char* label;
        MainControlInputs in;
        // One flag per entry, in the order of `entries`. The fifth, mnuRptRealAndIdealSpeed, is
        // true only in the second row: its template is present in the first row too, but temporary
        // stops are switched on there.
        bool visible[6];
    } cases[] = {
        {"GPS logger, fuel table, temporary stops", Gps(files, true, true), {true, false, true, true, false, true}},
        {"GPS logger, no fuel table, no temporary stops", Gps(files, false, false), {true, false, false, false, true, true}},
        {"GPS logger, no templates", Gps({}, true, false), {false, false, false, false, false, true}},
        {"classic model", [&] {
             // The same files and switches as the first row, so the entries that disappear do so
             // because of the model and not for want of a template.
             MainControlInputs in = Gps(files, true, true);
             in.SystemModel = 0;
             in.NaviFlg = true;
             return in;
         }(), {false, false, false, false, false, true}},
    };
    for (const auto& c : cases) {
        const ControlStates states = StartupControlStates(c.in);
        for (int i = 0; i < 6; ++i) {
            const QString name = QString::fromLatin1(entries[i]);
            // An entry the table never names keeps its design state: shown.
            const bool visible = !states.contains(name) || states[name].Visible;
            EXPECT_EQ(visible, c.visible[i]) << c.label << ": " << entries[i];
        }
    }
}
