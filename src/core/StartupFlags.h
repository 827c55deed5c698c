#pragma once
// The start-up flags of the analysis program (marker files, the logger DLL, the hosted-server
// file, the related product's INI file, a few settings) and the database login read from
// the settings or from the hosted-server file.
#include <QString>

struct GlobalConfig;

// Sets HouseScaleOn, LoggerDllSwitches, HostedServerMode/HostedServer, RouteClickFlag,
// UseTemporarilyStop, BBMode, BikeBands, BusinessBikeMode and TemporarilyStopConfig.
void LoadStartupFlags(GlobalConfig& config);
// Fills LoginInfo (DSN, UID, PWD, DBN, DBEngine, ViewLogon) from the settings or, in
// hosted-server mode, from the hosted-server values.
void LoadLoginSettings(GlobalConfig& config);
// Reverses the scrambling of the hosted-server values: three decimal digits per character,
// each group minus its position (from 1), wrapped into 0..255.
QString DescrambleIniValue(const QString& text);

// "QUORBA.INI" of the related product, in the folder "QUORBA" of the common application-data
// folder.
QString RelatedProductIniPath();
// ReadIniString: a 256-byte read; the value cut at its NUL and trimmed, or the default
// unchanged when the key is missing or empty.
QString ReadIniValue(const QString& path, const QString& section, const QString& key, const QString& defaultValue);
