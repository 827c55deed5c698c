#pragma once
// The settings steps of the main window's start-up: the related product's settings file, the
// motorcycle wave defaults, the report-template defaults, the two forced switches and the
// three normalised ones. Each reads and writes the settings store only.
#include <QString>

struct GlobalConfig;

// Creates "QUORBA.INI" (section Config, seven keys) in the folder "QUORBA" of the common
// application-data folder when it is missing; an existing file is never touched. False with
// a description when it could not be written.
bool EnsureRelatedIni(QString* error = nullptr);

// With BBMode 1 or 2 and the stored Vantelo/WaveDLL/SpeedSpan missing (9999): the motorcycle
// wave defaults. True when they were written.
bool WriteBikeWaveDefaults(int bbMode);

// rgReptName/UserSection: "MirelkaReptName" (and "MirelkaReptNameBB") defaulted from the
// templates of the program folder.
void ApplyReportTemplateDefaults(const QString& programFolder, int systemModel, int bbMode);

// Gavrel/ReptSection/EditRept and Vantelo/Login/Halcyra forced to "1".
void ForceStartupSettings();

// DispEventEngine, DispEventIdling, LoggerAutoSetting of Vantelo/Login: read with default 1,
// set in the configuration, written back as "1" or "0".
void NormaliseEventSwitches(GlobalConfig& config);

// Gavrel/ReptSection/EditRept (default "0") as a switch: a number other than 0, or "True".
bool EditReptSwitch();
