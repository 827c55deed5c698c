#pragma once
// The settings of the daily report: the outside report program's options (kept for it in
// the settings file), the templates of the report this program builds, the night hours the
// import server reads and the colour-printing switch.
#include <QString>
#include <QTime>

#include <array>

// What decides which parts of the page exist.
struct DailyReportEnvironment {
    int SystemModel = 0;   // 1 GPS-logger model
    bool NaviFlg = false;
    int BBMode = 0;        // 0 trucks, 1 motorcycles, 2 both
    QString ProgramFolder;
    QString GavrelVersion;   // "a.b.c.d" of Gavrel.EXE; empty when it has none

    // From the program-wide record and the program folder.
    static DailyReportEnvironment Current();
    bool ShowsQuorba() const { return SystemModel != 1; }
    bool ShowsMirelka() const { return SystemModel == 1 || NaviFlg; }
};

struct DailyReportSettings {
    // Outside report program (shown with ShowsQuorba).
    QString ReptName;
    bool SysVerSet = false;    // the event-type options are offered only then
    int PrintType = 1;         // 1 event log, 2 dispatch data
    std::array<bool, 4> Event{false, true, false, false};
    int GStart = 0;
    std::array<bool, 4> Temp{true, true, false, false};
    bool SpdRev = false;
    bool Spd70 = false;
    QString CalVal = QStringLiteral("38.2");
    QString Exhaustn = QStringLiteral("0.0187");
    bool DiagnosisShown = false;
    bool PrtSindan = false;
    bool PrtEndExit = false;
    // The report built here (shown with ShowsMirelka).
    QString MirelkaReptName;
    QString MirelkaReptNameBB;
    int BaseDate = 0;
    bool ExcelPreview = true;
    bool EditRept = false;
    // Both.
    QTime MidNightStart{22, 0, 0};
    QTime MidNightEnd{5, 0, 0};
    bool PrintShown = false;
    bool GrpColor = false;

    // Reads what the shown parts hold; rewrites "PrintType", and the gated switches whose
    // option is not offered, as the outside program must not act on them.
    static DailyReportSettings Load(const DailyReportEnvironment& env);
    // Writes what the shown parts hold; false when the file could not be written.
    bool Save(const DailyReportEnvironment& env) const;

    // Kind 0 the print options (colour), kind 1 the two diagnosis options.
    static bool IsReportOptionSupported(int kind, const DailyReportEnvironment& env);
    // The empty text when the ticked temperatures can be printed, else the refusal.
    static QString CheckTemps(const std::array<bool, 4>& temps, bool colour);
    // Monochrome prints at most two temperatures: the first two ticked stay.
    static std::array<bool, 4> KeepFirstTwo(const std::array<bool, 4>& temps);
    static bool AcceptsCo2(int box, const QString& text);
    static QString Co2Default(int box);
};
