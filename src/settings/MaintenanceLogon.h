#pragma once
// Who may open the administrative windows: the administrator account (mode 1) or the
// database login in use (modes 0 and 2, and any other number).
#include <QString>

struct GlobalConfig;

QString MaintenanceLogonCaption(int mode);
// Blanks around the typed texts are ignored; the rest must match exactly, case included.
bool CheckMaintenanceLogon(int mode, const QString& userId, const QString& password, const GlobalConfig& config);
