/*
 * Works out, as plain maps from control name to visible and enabled flags, what the main window
 * offers; no widget is touched here. Start-up begins with the design state, and the row functions
 * then take entries away or switch a few on according to model, map, switches and installed files.
 * Two smaller functions return just the entries that a later settings change has to redo. The
 * caption suffix is put together from the model, the edition and the program name.
 */
#include "mainwindow/MainScreenControls.h"

#include "core/SchemaCheck.h"

#include <QStringList>

namespace {

// Hiding also clears Enabled, so a later change that sets Visible alone leaves the entry unusable.
const ControlState kHidden{false, false};

void Set(ControlStates& s, const QString& name, bool visible, bool enabled)
{
    s[name] = ControlState{visible, enabled};
}
void Hide(ControlStates& s, const QString& name)
{
    s[name] = kHidden;
}
// Changes one flag and keeps the other. A name not yet in the map is inserted with ControlState's
// defaults, visible and enabled, before the flag is written.
void SetVisible(ControlStates& s, const QString& name, bool visible)
{
    s[name].Visible = visible;
}
void SetEnabled(ControlStates& s, const QString& name, bool enabled)
{
    s[name].Enabled = enabled;
}

} // namespace

QStringList ProgramFolderTemplates()
{
    return {QStringLiteral("乗務員別運行一覧表.xls"), QStringLiteral("乗務員別ボタン一覧表.xls"),
            QStringLiteral("一時停止ランキングシート.xls"), QStringLiteral("燃料集計表.xls"),
            QStringLiteral("日報_GPS_IDEAL.xls")};
}

// The result holds the ".xls" spelling even when just the ".xlsx" file exists, so the rows of the
// table need to test one name per template.
QSet<QString> PresentProgramTemplates(const QString& folder)
{
    QSet<QString> present;
    for (const QString& name : ProgramFolderTemplates()) {
        // Appending "x" turns "燃料集計表.xls" into "燃料集計表.xlsx"; either file is enough.
        if (!FindFileNoCase(folder, name).isEmpty() || !FindFileNoCase(folder, name + QLatin1Char('x')).isEmpty())
            present.insert(name);
    }
    return present;
}

QStringList PublicMarkerFiles()
{
    return {QStringLiteral("CSVEvent.txt"), QStringLiteral("Trivoss.txt")};
}

// The row functions often change a single flag and rely on the other one set here. A control added
// to the rows should therefore get its starting state here too.
ControlStates DesignControlStates()
{
    ControlStates s;
    for (const char* name :
         {"menInput_0", "Toolbar1/ReadData", "Toolbar1/menMAP", "menInput_1", "Toolbar1/ReadNaviData", "mnuBatch",
          "mnuBatchSep", "Toolbar1/menBatch", "Toolbar1/menBatchSep", "menTrace", "menPrintPreview_1", "menPrTemp",
          "menEventPrint", "menViewData_1", "menViewData_3", "menViewData_4", "menViewData_5", "menViewData_6",
          "menViewEventData", "menChartTemp", "menChartGSen", "menDisplay", "mnuDBexport", "menConsulting",
          "Toolbar1/menOutput", "Toolbar1/menLockOff", "mnuJyomuList", "mnuJyomuBList", "mnuTemporarilyStopRank",
          "mnuNenpiList", "mnuRptRealAndIdealSpeed", "mnuCSVEvent", "mnuCSV", "mnuInportPlaceM", "mnuTool",
          "menCallList", "menRollCall"})
        Set(s, QString::fromLatin1(name), true, true);
    // Hidden but enabled: for these two, setting Visible is enough to make them usable.
    Set(s, QStringLiteral("mnuTimeScale_9"), false, true);
    Set(s, QStringLiteral("menDispWaveLikeOp"), false, true);
    Hide(s, QStringLiteral("menScaleHalf"));
    for (int i = 0; i < 3; ++i)
        Hide(s, QStringLiteral("cmdExec_%1").arg(i));
    return s;
}

// Expects a map already filled by DesignControlStates. The numbers in the comments are the rows of
// the state table; a row whose condition fails leaves the earlier state standing.
void ApplyModelRows(const MainControlInputs& in, ControlStates& s)
{
    const bool gps = in.SystemModel == 1;
    const bool classic = !gps;
    // 1, 2
    if (gps) {
        Hide(s, QStringLiteral("menInput_0"));
        Hide(s, QStringLiteral("Toolbar1/ReadData"));
        // The map button survives only in the GPS-logger model with map software; the classic
        // branch below hides it whatever MapVersion says.
        if (in.MapVersion == 0)
            Hide(s, QStringLiteral("Toolbar1/menMAP"));
    }
    // 3, 4
    if (classic) {
        // Visible and enabled both follow NaviFlg: with it off, the entry and its toolbar twin are
        // hidden and disabled.
        Set(s, QStringLiteral("menInput_1"), in.NaviFlg, in.NaviFlg);
        Set(s, QStringLiteral("Toolbar1/ReadNaviData"), in.NaviFlg, in.NaviFlg);
        Hide(s, QStringLiteral("Toolbar1/menMAP"));
    }
    // 5, 6
    if (!in.HasCriterionHistory) {
        // Without criterion history the batch entries go in both models. With it, the classic
        // model makes them follow NaviFlg, while the GPS-logger model keeps the design state,
        // visible and enabled.
        Hide(s, QStringLiteral("mnuBatch"));
        SetVisible(s, QStringLiteral("mnuBatchSep"), false);
        Hide(s, QStringLiteral("Toolbar1/menBatch"));
        Hide(s, QStringLiteral("Toolbar1/menBatchSep"));
    } else if (classic) {
        for (const char* name : {"mnuBatch", "mnuBatchSep", "Toolbar1/menBatch", "Toolbar1/menBatchSep"})
            SetVisible(s, QString::fromLatin1(name), in.NaviFlg);
        SetEnabled(s, QStringLiteral("mnuBatch"), in.NaviFlg);
        SetEnabled(s, QStringLiteral("Toolbar1/menBatch"), in.NaviFlg);
    }
    // 7
    if (in.MapVersion == 0)
        Hide(s, QStringLiteral("menTrace"));
    // The two models are exclusive here. In the GPS-logger model menViewData_6 is only greyed and
    // stays visible, cmdExec_0 appears without further condition, and cmdExec_2 needs both map
    // software and EditRept. cmdExec_1 is switched on by neither branch and keeps its hidden
    // design state.
    if (gps) {
        // 8, 9, 11
        for (const char* name : {"menPrintPreview_1", "menPrTemp", "menEventPrint", "menViewData_1", "menViewData_4",
                                 "menViewData_5", "menViewEventData", "menChartTemp", "menChartGSen", "menDisplay"})
            Hide(s, QString::fromLatin1(name));
        // 10
        SetEnabled(s, QStringLiteral("menViewData_6"), false);
        // 12
        Set(s, QStringLiteral("cmdExec_0"), true, true);
        // 13
        if (in.MapVersion != 0 && in.EditRept)
            Set(s, QStringLiteral("cmdExec_2"), true, true);
    } else {
        // 14, 15
        for (int i = 0; i < 3; ++i)
            Hide(s, QStringLiteral("cmdExec_%1").arg(i));
        SetVisible(s, QStringLiteral("mnuDBexport"), false);
    }
    // 16
    if (!in.HasCompany) {
        Hide(s, QStringLiteral("menConsulting"));
        Hide(s, QStringLiteral("Toolbar1/menOutput"));
        Hide(s, QStringLiteral("Toolbar1/menLockOff"));
    }
}

// Rows 17 to 22 can only clear Visible, so a report entry shows when no condition removes it; its
// Enabled flag is left alone. The five template reports all need the GPS-logger model besides
// their file.
void ApplyFileRows(const MainControlInputs& in, ControlStates& s)
{
    const bool gps = in.SystemModel == 1;
    const auto has = [&](const char* name) { return in.ProgramFiles.contains(QString::fromUtf8(name)); };
    SetVisible(s, QStringLiteral("menViewData_3"), false);                                           // 17
    if (!has("乗務員別運行一覧表.xls") || !gps)                                                      // 18
        SetVisible(s, QStringLiteral("mnuJyomuList"), false);
    if (!has("乗務員別ボタン一覧表.xls") || !gps)                                                    // 19
        SetVisible(s, QStringLiteral("mnuJyomuBList"), false);
    // Rows 20 and 22 test UseTemporarilyStop in opposite ways, so at most one of the two reports
    // is left. With both templates present in the GPS-logger model and the switch on, the ranking
    // stays and mnuRptRealAndIdealSpeed goes.
    if (!has("一時停止ランキングシート.xls") || !gps || !in.UseTemporarilyStop)                      // 20
        SetVisible(s, QStringLiteral("mnuTemporarilyStopRank"), false);
    if (!(has("燃料集計表.xls") && gps && in.HasSupplyFuel))                                          // 21
        SetVisible(s, QStringLiteral("mnuNenpiList"), false);
    if (!has("日報_GPS_IDEAL.xls") || !gps || in.UseTemporarilyStop)                                 // 22
        SetVisible(s, QStringLiteral("mnuRptRealAndIdealSpeed"), false);
    // The set is searched by exact spelling, so PublicFiles must carry the names as
    // PublicMarkerFiles gives them, whatever the letter case on disk.
    if (in.PublicFiles.contains(QStringLiteral("CSVEvent.txt"))) {                                   // 23
        SetEnabled(s, QStringLiteral("mnuCSVEvent"), true);
    } else {
        SetEnabled(s, QStringLiteral("mnuCSVEvent"), false);
        SetVisible(s, QStringLiteral("mnuCSV"), false);
    }
    // With the marker the entry keeps the visibility of the design state; without it both flags
    // are cleared.
    if (in.PublicFiles.contains(QStringLiteral("Trivoss.txt")))                                      // 24
        SetEnabled(s, QStringLiteral("mnuInportPlaceM"), true);
    else
        Hide(s, QStringLiteral("mnuInportPlaceM"));
}

// The design state must come first, since the row functions only modify it. No input brings
// mnuTool back.
ControlStates StartupControlStates(const MainControlInputs& in)
{
    ControlStates s = DesignControlStates();
    ApplyModelRows(in, s);
    Hide(s, QStringLiteral("mnuTool"));
    ApplyFileRows(in, s);
    return s;
}

// Holds only the entries to change; a name missing from the result is meant to be left as it is.
// Without criterion history the batch entries are left out, so they stay hidden as start-up set
// them.
ControlStates BaseConfigStates(const MainControlInputs& in)
{
    ControlStates s;
    if (in.SystemModel == 1)
        return s;
    Set(s, QStringLiteral("menInput_1"), in.NaviFlg, in.NaviFlg);
    Set(s, QStringLiteral("Toolbar1/ReadNaviData"), in.NaviFlg, in.NaviFlg);
    if (in.HasCriterionHistory) {
        Set(s, QStringLiteral("mnuBatch"), in.NaviFlg, in.NaviFlg);
        // The map starts empty, so this inserts the separator with Enabled true and sets only its
        // visibility.
        s[QStringLiteral("mnuBatchSep")].Visible = in.NaviFlg;
        Set(s, QStringLiteral("Toolbar1/menBatch"), in.NaviFlg, in.NaviFlg);
        Set(s, QStringLiteral("Toolbar1/menBatchSep"), in.NaviFlg, in.NaviFlg);
    }
    return s;
}

// Same condition as row 13, but the off case is written as well, so turning EditRept off hides a
// button shown earlier.
ControlStates GavrelStates(const MainControlInputs& in)
{
    ControlStates s;
    if (in.SystemModel != 1)
        return s;
    const bool on = in.MapVersion != 0 && in.EditRept;
    Set(s, QStringLiteral("cmdExec_2"), on, on);
    return s;
}

QString HostedEditionLabel()
{
    return QStringLiteral("ホスティング版");
}

// Each part begins with a space, so the result can be appended directly to a title. Hosted,
// program name "Zizodazuda", model 1, bbMode 2 and five levels give " [ホスティング版] [MIRELKA & MIRELKA
// for BB] [5階層]".
QString CaptionSuffix(bool hostedServerMode, const QString& programName, int systemModel, int bbMode,
                      bool hasLevelFive)
{
    QString suffix;
    if (hostedServerMode)
        suffix += QStringLiteral(" [") + HostedEditionLabel() + QStringLiteral("]");
    // Letter case is ignored; every other name, an empty one included, gets the test-build mark.
    if (programName.toUpper() != QStringLiteral("ZIZODAZUDA"))
        suffix += QStringLiteral(" [テスト版]");
    if (systemModel == 1) {
        if (bbMode == 1)
            suffix += QStringLiteral(" [MIRELKA for BB]");
        else if (bbMode == 2)
            suffix += QStringLiteral(" [MIRELKA & MIRELKA for BB]");
    }
    if (hasLevelFive)
        suffix += QStringLiteral(" [5階層]");
    return suffix;
}
