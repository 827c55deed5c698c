#pragma once
// The import server's one settings record. Filled once at start-up (login and switches by the
// start-up, schema flags by the schema check, the rest from the settings file, the Preference row
// and the INI files of the related product and of the data-check program); read-only afterwards.
// Readers and statistics take it by const reference.
#include <QDate>
#include <QString>
#include <QTime>
#include <array>
#include <cstdint>

struct ServerHostedServer {
    QString Host;
    QString Port;
    QString DbName;
};

struct ServerConfig {
    // Start-up and login.
    int32_t StartMode = 0;
    QString Server;          // "tcp:host[,port]" or the ODBC data source name
    QString UID;
    QString PWD;
    QString DBN;
    int32_t DBEngine = 0;    // 0 SQL Server, 1 PostgreSQL

    // Address-search control and places.
    QString MapDir;
    QString AdrDir;
    int32_t Radius = 500;                 // metres: a position belongs to a registered place
    int32_t DefaultLatitude = 2140672;    // 1/1000 minute; "N35.404032"
    int32_t DefaultLongitude = 8386238;   // 1/1000 minute; "E139.461429"
    int32_t MapKind = 0;                  // 2 version 20, 1 version 15, 0 none

    // Preference row.
    int16_t DeadZone = 15;
    int16_t Limit = 30;
    int16_t UnitTime = 2;
    int16_t IdleStart = 5;
    int16_t WaveLikeLimitHigh = 1;

    // Related product's INI.
    QDate SpdDist8Date = QDate(1900, 1, 1);
    bool SpdDist8 = false;

    // Backup of imported source files.
    bool BackupEnabled = false;
    QString BackupDir;

    std::array<int16_t, 2> DBPort{int16_t(18500), int16_t(18400)};

    // ARFlag, ARSpeed, ARTime (seconds), AROver, Enginebrake.
    std::array<int16_t, 5> AccumRevoExConfig{0, 20, 300, 30, 0};

    bool ImageEnabled = false;
    QString ImageDir;

    QTime MidNightStart = QTime(22, 0);
    QTime MidNightEnd = QTime(5, 0);

    int32_t CsvType = 0;
    QString CsvFolder = QStringLiteral("C:\\QUORBACSV");

    int16_t BreakTime = -1;   // data-check gap limit in minutes; below 0 the checks are off

    // Schema.
    int32_t SysVer = 0;
    bool HasMileage = false;
    bool HasTenko = false;
    bool HasGSensorAv = false;
    bool HasNP = false;
    bool HasMi = false;
    bool HasTruckCostDriver = false;
    bool HasJL = false;
    bool HasAlldataWarn = false;
    bool HasWorkingMng = false;
    bool HasCriterionHistory = false;

    // GPS logger and diagnostics.
    bool DataSepDayFlg = false;
    int32_t UseSatLimit = 0;
    int32_t UseSatPercent = 0;
    bool DebugOptionButton = false;
    bool DebugBeforeCsv = false;
    bool DebugAfterCsv = false;
    int32_t Debug12hSeconds = 0;

    bool HostedServerMode = false;
    ServerHostedServer HostedServer;
    bool DeliveryResultsMode = false;
    int32_t DeadZoneRadius = 500;         // metres around non-evaluation places
    QString PublicDocumentsDir;
    bool OuterEventEnabled = false;
    bool HighwayDistanceMode = false;

    // Where the settings file lies and whose sections are used.
    bool SharedSettings = false;
    QString SettingsUser;
    QString WindowsUser;
    QString SettingsDir;
    QString SettingsFile;

    bool UseTemporarilyStop = false;
};
