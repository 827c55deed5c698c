#pragma once
// The one program-wide record of configuration and shared state (TheConfig()).
// Every member starts as zero, False or empty; start-up, CheckDatabase, LoadConfig and
// the owning windows fill it. Widths follow the stored data: 16-bit members are qint16,
// 32-bit members qint32, 8-bit unsigned members quint8.
#include "core/DbServerInfo.h"
#include "core/FeatureFlags.h"
#include "core/LoginInfo.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <array>

class QObject;

// Where the settings file lives (fixed by start-up, InitSettingsLocation).
struct SettingsLocation {
    bool Initialized = false;
    QString SettingsUser;   // "AllUser": user part of every shared setting
    QString WindowsUser;    // user part of the six per-user folder settings
    QString SettingsDir;
    QString SettingsFile;   // "ZizodAzuda.int"
};

struct CompanyIds {
    qint32 ID = 0;
    qint32 EID = 0;
    qint32 BID = 0;   // five-level organisation only
    qint32 SID = 0;
};

// Card-import and logger-read settings (Vantelo/FlashData).
struct FlashDataConfig {
    qint32 Drive = 0;
    bool DReport = false;
    bool Eject = false;
    qint32 HardType = 0;
    bool GPSClear = false;
    qint32 RetryCount = 0;
    qint32 DebugLebel = 0;
    bool OutputText_Flg = false;
    qint32 DataSep = 0;
    bool DataSepDayFlg = false;
    bool UseComDLL = false;
    qint32 DataSize = 0;
};

// Last choices of the consulting-data export window (Vantelo/IOData).
struct IODataConfig {
    qint32 ExportDrive = 0;
    bool ExportEject = false;
    bool ExportOpData = false;
};

// Chart colours: red + 256 green + 65536 blue; a value with the top bit set is a system
// colour whose index is the low byte.
struct ColorConfig {
    std::array<qint32, 52> ChartColors{};
    bool WindowRounding = false;
};

struct MapConfig {
    QString MapDir;
    QString AdrDir;
    qint32 Radius = 0;                  // metres within which a position matches a place
    std::array<bool, 3> ViewPlace{};    // registered, event and alert places shown
    bool ViewChart = false;
    qint32 MapVersion = 0;              // 0 no map, 1 or 2 the map control set in use
};

struct PreferenceConfig {
    qint16 DeadZone = 0;
    qint16 SpeedLimit = 0;
    qint16 UnitTime = 0;
    qint16 IdleStart = 0;
    qint32 EcoLimit = 0;
    qint16 WaveLikeLimitHigh = 0;
    QDate SpdDist8Date;
    bool SpdDist8 = false;
    qint32 CsvType = 0;
    QString CsvFolder;
    qint32 IconType = 0;
    quint8 MileConvert = 0;
    bool NaviFlg = false;
    bool MonCalc = false;
    bool OptLimit = false;
    qint32 DeadZoneRadius = 0;
    qint32 HihyoukaCircle = 0;
};

// Consulting-data folders: Dir the export folder, Input the last unpack folder.
struct ConsultingConfig : BackupConfig {
    QString Input;
};

// Congestion and engine-brake detection (veRedurUvo/AccumRevoEx); ARTime in seconds.
struct AccumRevoExConfig {
    qint16 ARFlag = 0;
    qint16 ARSpeed = 0;
    qint16 ARTime = 0;
    qint16 AROver = 0;
    qint16 Enginebrake = 0;
};

// The logger unit's own alarm settings, as last read from or written to the unit.
struct LoggerUnitSettings {
    qint16 GSensor = 0;
    qint16 Buzzer = 0;
    qint16 Sleep = 0;
    qint16 PowerLock = 0;
    quint8 OverSpeed = 0;
    qint16 OverTime = 0;
    quint8 IdlingSpeed = 0;
    qint16 IdlingTime = 0;
    quint8 AccSpeed = 0;
    qint16 AccTime = 0;
    quint8 DecSpeed = 0;
    qint16 DecTime = 0;
    quint8 DeadZone = 0;
    quint8 Volume = 0;
    quint8 DGPSSource = 0;
    quint8 DGPSMode = 0;
    qint16 TankMode = 0;
};

struct GpsLoggerConfig {
    qint16 LoggerComPort = 0;
    std::array<QString, 2> LoggerVidList;   // per LoggerKind, four hexadecimal digits
    std::array<QString, 2> LoggerPidList;
    qint32 RegFormat = 0;
    quint8 OverSpeed = 0;
    qint16 OverTime = 0;
    quint8 IdlingSpeed = 0;
    qint16 IdlingTime = 0;
    quint8 AccSpeed = 0;
    qint16 AccTime = 0;
    quint8 DecSpeed = 0;
    qint16 DecTime = 0;
    ::LoggerUnitSettings LoggerUnitSettings;
    qint16 LoggerKind = 0;                  // 0 GPS logger, 1 tank logger
};

struct AdminAccount {
    QString ID;
    QString Password;
    bool Exists = false;        // the administrator row of Drivers exists
    bool SupportFlag = false;   // the support-sheet menu item is offered (model 1)
};

struct LoggerDllSwitches {
    bool UseLoggerDll = false;
    bool LoggerDllPresent = false;
    bool DumpLoggerBin = false;
};

struct HostedServer {
    QString Host;
    QString Port;
    QString DbName;
};

struct TemporarilyStopConfig {
    qint16 StopTime = 0;
    qint16 StopCont = 0;
    qint16 StopSpeed = 0;
    qint16 Radius = 0;
    qint16 Angle = 0;
};

// The trips compared together; entries 1 to CountCopy are used, entry 0 stays empty.
struct MultiTripSelection {
    qint32 Count = 0;
    qint32 CountCopy = 0;
    std::array<qint32, 16> IDs{};
    std::array<qint32, 16> Colors{};
    std::array<QString, 16> Labels;
    std::array<QString, 16> IdTexts;
    std::array<QString, 16> StartLatitudeText;
    std::array<QString, 16> StartLongitudeText;
    std::array<double, 3> LatitudeRange{};    // centre, minimum, maximum
    std::array<double, 3> LongitudeRange{};
};

// Values exchanged between the place master and the map picker.
struct PlacePickState {
    std::array<qint16, 2> RangeValues{};   // stop radius (m), sector half-angle (degrees)
    qint32 PlaceKind = 0;
    qint32 Bearing = 0;
    qint16 PlaceMoved = 0;
};

// The driving evaluation's query condition: belong (0 = all) and the period's first and last
// instants. Cleared to 0 and 1900-01-01 00:00:01 before each use.
struct QueryCondition {
    qint32 BelongID = 0;
    QDateTime FromDate;
    QDateTime ToDate;
};

struct GlobalConfig {
    ::LoginInfo LoginInfo;
    ::CompanyIds CompanyIds;
    ::FlashDataConfig FlashDataConfig;
    ::IODataConfig IODataConfig;
    ::DbServerInfo DbServerInfo;
    ::ColorConfig ColorConfig;
    ::MapConfig MapConfig;
    ::PreferenceConfig PreferenceConfig;
    BackupConfig CardDataBackup;
    quint16 DBPort = 0;           // the import server's port (core/ServerPort.h)
    bool DBREAD = false;
    ::AccumRevoExConfig AccumRevoExConfig;
    BackupConfig ImageConfig;
    ::ConsultingConfig ConsultingConfig;
    // Also carries HasDeliveryResults, HasHighwayDistance, HasSupplyFuel, HasConsumpFuel,
    // BatchReadEnabled and PublicDocumentsDir.
    ::FeatureFlags FeatureFlags;
    // The model and tables the main window's menus and panels were laid out for (LayoutModel
    // -1 while there is no main window): a switch of database that comes back to them needs
    // no restart.
    int LayoutModel = -1;
    ::FeatureFlags LayoutFlags;
    bool ExcelAvailable = false;
    bool DvrPlayerAvailable = false;
    ::GpsLoggerConfig GpsLoggerConfig;
    ::AdminAccount AdminAccount;
    qint32 VisibleSpan = 0;
    qint32 SampleStep = 0;
    qintptr MainWindowHandle = 0;
    bool HouseScaleOn = false;
    ::LoggerDllSwitches LoggerDllSwitches;
    qint32 LoggerBinPos = 0;
    bool WebMapLink = false;
    qint32 TensuHaibun01 = 0;
    qint32 TensuHaibun02 = 0;
    qint32 TaniKyori = 0;
    bool HostedServerMode = false;
    ::HostedServer HostedServer;
    qint32 LastRecordTime = 0;
    qint32 HouseScale = 0;
    bool RankingOptPrint = false;
    bool RouteClickFlag = false;
    bool DriversTimeColumns = false;
    bool MainResize = false;
    bool MainFull = false;
    bool DispEventEngine = false;
    bool DispEventIdling = false;
    bool LoggerAutoSetting = false;
    std::array<bool, 11> ItemExcludeFlags{};   // 1 to 10
    ::QueryCondition QueryCondition;
    bool RefDateIsStart = false;      // trips belong to days and periods by start (True) or end time
    bool WeightedTotalMode = false;   // the total is the weighted wave and acc/dec score
    bool EvalMonCalc = false;         // the evaluation's daily mean
    qint16 EvalReportType = 0;        // -1, 0 standard, 1 EX
    bool GpsToolMode = false;
    qint16 DispAddress = 0;
    bool BusinessBikeMode = false;
    bool BikeBands = false;
    qint16 SpeedSpan = 0;
    std::array<qint16, 5> SpeedBandLimits{};
    std::array<qint16, 5> CutThreshold{};
    qint16 CutSpeedLow = 0;
    qint16 CutSpeedHigh = 0;
    qint16 BBMode = 0;
    qint16 MultiTripIndex = 0;
    ::MultiTripSelection MultiTripSelection;
    ::SettingsLocation SettingsLocation;
    std::array<QObject*, 7> MapObjects{};
    bool UseTemporarilyStop = false;
    ::TemporarilyStopConfig TemporarilyStopConfig;
    ::PlacePickState PlacePickState;
    bool AccDecMapMode = false;
    bool KeepCurrentInRepairList = false;
};

// The program-wide instance.
GlobalConfig& TheConfig();
