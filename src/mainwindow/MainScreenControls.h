#pragma once
// Which menus, toolbar buttons and buttons of the main window exist for the database model,
// the edition, the map software, the switches and the files installed: start-up's table of
// control states and the two appliers that redo a part of it, as plain functions.
// Controls are named by their object names ("menInput_0", "cmdExec_2"); toolbar buttons by
// "Toolbar1/" and their key ("Toolbar1/ReadData").
#include <QMap>
#include <QSet>
#include <QString>

struct ControlState {
    bool Visible = true;
    bool Enabled = true;
    bool operator==(const ControlState& o) const { return Visible == o.Visible && Enabled == o.Enabled; }
};
using ControlStates = QMap<QString, ControlState>;

struct MainControlInputs {
    int SystemModel = 0;   // 1 GPS-logger model, 0 classic
    int BBMode = 0;
    int MapVersion = 0;    // 0 no map software
    bool NaviFlg = false;
    bool HasCriterionHistory = false;
    bool HasCompany = false;
    bool HasSupplyFuel = false;
    bool UseTemporarilyStop = false;
    bool EditRept = false;          // Gavrel/ReptSection/EditRept read as a switch
    QSet<QString> ProgramFiles;     // report templates present in the program folder
    QSet<QString> PublicFiles;      // marker files present in the public documents folder
};

// The report templates and marker files the table looks for.
QStringList ProgramFolderTemplates();
QStringList PublicMarkerFiles();
// The names of ProgramFolderTemplates() the folder holds, as the ".xls" the table names or as
// the ".xlsx" the build writes for it (either in any letter case).
QSet<QString> PresentProgramTemplates(const QString& folder);

// Design state of every control the table and the appliers touch.
ControlStates DesignControlStates();
// Model, map and feature rows; then the always-hidden entries, templates and marker files.
void ApplyModelRows(const MainControlInputs& in, ControlStates& states);
void ApplyFileRows(const MainControlInputs& in, ControlStates& states);
// Design state with both sets of rows and the hidden test menu, as start-up leaves it.
ControlStates StartupControlStates(const MainControlInputs& in);

// What the base-configuration applier sets (nothing in the GPS-logger model).
ControlStates BaseConfigStates(const MainControlInputs& in);
// The visit-registration button as the daily-report applier sets it (GPS-logger model only;
// empty otherwise).
ControlStates GavrelStates(const MainControlInputs& in);

// Caption suffixes in the order start-up appends them: hosted edition, test build, edition of
// the GPS-logger model, five-level organisation.
QString HostedEditionLabel();
QString CaptionSuffix(bool hostedServerMode, const QString& programName, int systemModel, int bbMode,
                      bool hasLevelFive);
