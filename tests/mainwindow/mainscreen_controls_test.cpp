// The main window's control table: model, edition, map software, switches and files decide
// which menus, toolbar buttons and buttons exist; the appliers redo their part of it.
#include "mainwindow/MainScreenControls.h"

#include <gtest/gtest.h>

namespace {

const ControlState kShown{true, true};
const ControlState kHidden{false, false};
const ControlState kVisibleDisabled{true, false};
// Differs from kHidden in the enabled flag alone. The table keeps the two apart, so a row has to
// name the right one even though neither can be seen.
const ControlState kInvisibleEnabled{false, true};

// Inputs for system model 0 with everything a row may want to take away switched on by default.
// MapVersion is 2 here, yet the map button is expected hidden, so map software alone does not
// bring it up in this model.
MainControlInputs Classic(bool navi, bool criterionHistory = true, bool company = true)
{
    MainControlInputs in;
    in.SystemModel = 0;
    in.MapVersion = 2;
    in.NaviFlg = navi;
    in.HasCriterionHistory = criterionHistory;
    in.HasCompany = company;
    return in;
}

// Inputs for system model 1. NaviFlg stays at its default, because the import entry and the batch
// menu are expected in this model without it being set.
MainControlInputs Gps(int mapVersion, bool editRept, bool company = true)
{
    MainControlInputs in;
    in.SystemModel = 1;
    in.MapVersion = mapVersion;
    in.EditRept = editRept;
    in.HasCompany = company;
    in.HasCriterionHistory = true;
    return in;
}

// Works on its own copy of the inputs and returns it, so calls can be nested in a table row.
// Template names come from ProgramFolderTemplates(), so the test follows that list when it
// changes.
MainControlInputs WithFiles(MainControlInputs in, bool templates, bool supplyFuel, bool temporaryStop,
                            QSet<QString> publicFiles = {})
{
    if (templates)
        for (const QString& name : ProgramFolderTemplates())
            in.ProgramFiles.insert(name);
    in.HasSupplyFuel = supplyFuel;
    in.UseTemporarilyStop = temporaryStop;
    in.PublicFiles = publicFiles;
    return in;
}

// `expect` names the controls a row is about; states of other controls are not checked.
struct Case {
    const char* label;
    MainControlInputs in;
    QList<QPair<const char*, ControlState>> expect;
};

// Comparing the states as text makes a failed check print words such as "visible/disabled".
std::string Show(const ControlState& s)
{
    return std::string(s.Visible ? "visible" : "invisible") + "/" + (s.Enabled ? "enabled" : "disabled");
}

} // namespace

// Runs the whole startup table for a set of installations. Rows that differ in one input show what
// that input decides, so a new rule is best added as a pair of neighbouring rows.
TEST(MainScreenControls, StartupTableRows)
{
    // Several entries need more than one condition. The classic batch menu needs both the on-board
    // unit data and the criteria history. Visit registration, cmdExec_2, needs map software and
    // its switch: Gps(2, true) shows it, Gps(0, true) and Gps(1, false) do not. The template
    // reports need the GPS model and their files; the stop ranking also needs temporary stops and
    // the fuel list a fuel table. With every file present, the classic model still keeps them
    // invisible.
    const QList<Case> cases = {
        {"classic, on-board unit data on",
         Classic(true),
         {{"menInput_0", kShown}, {"Toolbar1/ReadData", kShown}, {"menInput_1", kShown},
          {"Toolbar1/ReadNaviData", kShown}, {"Toolbar1/menMAP", kHidden}, {"mnuBatch", kShown},
          {"mnuBatchSep", kShown}, {"Toolbar1/menBatch", kShown}, {"menTrace", kShown}, {"cmdExec_0", kHidden},
          {"cmdExec_1", kHidden}, {"cmdExec_2", kHidden}, {"mnuDBexport", kInvisibleEnabled},
          {"menConsulting", kShown}, {"menViewData_1", kShown}, {"menViewData_6", kShown}, {"menDisplay", kShown},
          {"menPrintPreview_1", kShown}}},
        {"classic, on-board unit data off",
         Classic(false),
         {{"menInput_1", kHidden}, {"Toolbar1/ReadNaviData", kHidden}, {"mnuBatch", kHidden},
          {"mnuBatchSep", kInvisibleEnabled}, {"Toolbar1/menBatch", kHidden}, {"Toolbar1/menBatchSep", kInvisibleEnabled}}},
        {"classic without criteria history",
         Classic(true, false),
         {{"mnuBatch", kHidden}, {"mnuBatchSep", kInvisibleEnabled}, {"Toolbar1/menBatch", kHidden},
          {"Toolbar1/menBatchSep", kHidden}, {"menInput_1", kShown}}},
        {"classic without Company",
         Classic(true, true, false),
         {{"menConsulting", kHidden}, {"Toolbar1/menOutput", kHidden}, {"Toolbar1/menLockOff", kHidden}}},
        {"GPS logger without map software",
         Gps(0, true),
         {{"menInput_0", kHidden}, {"Toolbar1/ReadData", kHidden}, {"Toolbar1/menMAP", kHidden},
          {"menTrace", kHidden}, {"cmdExec_0", kShown}, {"cmdExec_1", kHidden}, {"cmdExec_2", kHidden},
          {"menInput_1", kShown}, {"mnuBatch", kShown}}},
        {"GPS logger with map software, visit registration on",
         Gps(2, true),
         {{"Toolbar1/menMAP", kShown}, {"menTrace", kShown}, {"cmdExec_0", kShown}, {"cmdExec_2", kShown},
          {"menPrintPreview_1", kHidden}, {"menPrTemp", kHidden}, {"menEventPrint", kHidden},
          {"menViewData_1", kHidden}, {"menViewData_4", kHidden}, {"menViewData_5", kHidden},
          {"menViewData_6", kVisibleDisabled}, {"menViewEventData", kHidden}, {"menChartTemp", kHidden},
          {"menChartGSen", kHidden}, {"menDisplay", kHidden}, {"mnuDBexport", kShown}}},
        {"GPS logger, visit registration off", Gps(1, false), {{"cmdExec_2", kHidden}, {"cmdExec_0", kShown}}},
        {"always: spectrum invisible, test menu hidden, design states kept",
         Gps(2, true),
         {{"menViewData_3", kInvisibleEnabled}, {"mnuTool", kHidden}, {"mnuTimeScale_9", kInvisibleEnabled},
          {"menDispWaveLikeOp", kInvisibleEnabled}, {"menScaleHalf", kHidden}}},
        {"GPS logger with every template, fuel table, no temporary stops",
         WithFiles(Gps(2, true), true, true, false),
         {{"mnuJyomuList", kShown}, {"mnuJyomuBList", kShown}, {"mnuTemporarilyStopRank", kInvisibleEnabled},
          {"mnuNenpiList", kShown}, {"mnuRptRealAndIdealSpeed", kShown}}},
        {"GPS logger with every template and temporary stops, no fuel table",
         WithFiles(Gps(2, true), true, false, true),
         {{"mnuTemporarilyStopRank", kShown}, {"mnuNenpiList", kInvisibleEnabled},
          {"mnuRptRealAndIdealSpeed", kInvisibleEnabled}}},
        {"GPS logger without templates",
         WithFiles(Gps(2, true), false, true, true),
         {{"mnuJyomuList", kInvisibleEnabled}, {"mnuJyomuBList", kInvisibleEnabled},
          {"mnuTemporarilyStopRank", kInvisibleEnabled}, {"mnuNenpiList", kInvisibleEnabled}}},
        {"classic with every template",
         WithFiles(Classic(true), true, true, true),
         {{"mnuJyomuList", kInvisibleEnabled}, {"mnuJyomuBList", kInvisibleEnabled},
          {"mnuTemporarilyStopRank", kInvisibleEnabled}, {"mnuNenpiList", kInvisibleEnabled},
          {"mnuRptRealAndIdealSpeed", kInvisibleEnabled}}},
        {"no marker files",
         WithFiles(Classic(true), false, false, false),
         {{"mnuCSVEvent", kVisibleDisabled}, {"mnuCSV", kInvisibleEnabled}, {"mnuInportPlaceM", kHidden}}},
        {"both marker files",
         WithFiles(Classic(true), false, false, false, {QStringLiteral("CSVEvent.txt"), QStringLiteral("Trivoss.txt")}),
         {{"mnuCSVEvent", kShown}, {"mnuCSV", kShown}, {"mnuInportPlaceM", kShown}}},
    };
    for (const Case& c : cases) {
        const ControlStates states = StartupControlStates(c.in);
        for (const auto& [name, expected] : c.expect) {
            // value() returns a default state for an unknown name, which could match by chance.
            // The name is therefore checked first, and a missing one ends the test.
            ASSERT_TRUE(states.contains(QString::fromLatin1(name))) << c.label << ": " << name;
            EXPECT_EQ(Show(states.value(QString::fromLatin1(name))), Show(expected)) << c.label << ": " << name;
        }
    }
}

TEST(MainScreenControls, BaseConfigApplierFollowsTheOnBoardUnitSwitch)
{
    // Switching off hides the import entry and, with the criteria history, the batch menu.
    ControlStates off = BaseConfigStates(Classic(false));
    EXPECT_EQ(Show(off.value("menInput_1")), Show(kHidden));
    EXPECT_EQ(Show(off.value("Toolbar1/ReadNaviData")), Show(kHidden));
    EXPECT_EQ(Show(off.value("mnuBatch")), Show(kHidden));
    // Of the separator just the visibility is checked, as the startup table keeps it enabled while
    // invisible.
    EXPECT_FALSE(off.value("mnuBatchSep").Visible);
    ControlStates on = BaseConfigStates(Classic(true));
    EXPECT_EQ(Show(on.value("mnuBatch")), Show(kShown));
    EXPECT_EQ(Show(on.value("Toolbar1/menBatch")), Show(kShown));
    // Without the criteria history switching on does not bring the batch menu back.
    ControlStates noHistory = BaseConfigStates(Classic(true, false));
    EXPECT_EQ(Show(noHistory.value("menInput_1")), Show(kShown));
    // Absent, not hidden: switching the unit data on still shows the import entry, but says
    // nothing about the batch menu when the history is missing.
    EXPECT_FALSE(noHistory.contains("mnuBatch"));
    EXPECT_FALSE(noHistory.contains("Toolbar1/menBatch"));
    // The GPS-logger model changes nothing.
    EXPECT_TRUE(BaseConfigStates(Gps(2, true)).isEmpty());
}

TEST(MainScreenControls, GavrelApplierShowsVisitRegistrationWithMapAndSwitch)
{
    // Covers both conditions in turn: map version 2 with the switch on shows the button, and
    // taking away either one hides it. The classic model gets an empty result, so nothing is
    // applied there.
    EXPECT_EQ(Show(GavrelStates(Gps(2, true)).value("cmdExec_2")), Show(kShown));
    EXPECT_EQ(Show(GavrelStates(Gps(2, false)).value("cmdExec_2")), Show(kHidden));
    EXPECT_EQ(Show(GavrelStates(Gps(0, true)).value("cmdExec_2")), Show(kHidden));
    EXPECT_TRUE(GavrelStates(Classic(true)).isEmpty());
}

TEST(MainScreenControls, CaptionSuffixes)
{
    // The program name is compared without regard to case: "ZIZODAZUDA" adds nothing, while the
    // name ending in 2 adds the test mark. BBMode counts in model 1 alone, so mode 2 gives a
    // suffix there and none in model 0. The hosted and five-level marks can appear together, in
    // that order.
    struct {
        bool hosted;
        const char* program;
        int model, bbMode;
        bool levelFive;
        const char* expected;
    } cases[] = {
        {false, "zizodazuda", 0, 0, false, ""},
        {false, "ZIZODAZUDA", 1, 0, false, ""},
        {false, "zizodazuda2", 0, 0, false, " [テスト版]"},
        {false, "zizodazuda", 1, 1, false, " [MIRELKA for BB]"},
        {false, "zizodazuda", 1, 2, false, " [MIRELKA & MIRELKA for BB]"},
        {false, "zizodazuda", 0, 2, false, ""},
        {true, "zizodazuda", 0, 0, true, " [ホスティング版] [5階層]"},
    };
    // The expected suffixes hold Japanese text in narrow strings, so they are decoded as UTF-8;
    // read as Latin-1 they would not match.
    for (const auto& c : cases)
        EXPECT_EQ(CaptionSuffix(c.hosted, QString::fromUtf8(c.program), c.model, c.bbMode, c.levelFive),
                  QString::fromUtf8(c.expected))
            << c.program << " model " << c.model << " BBMode " << c.bbMode;
}
