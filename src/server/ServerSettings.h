#pragma once
// The import server's program-wide state (ServerContext): its settings record ServerConfig,
// the place lists of start-up and the two lists of the accounting CSV. Filled once before the
// service starts, read-only afterwards.
//
// ReadConfig fills everything in ServerConfig that start-up and the schema checks do not:
// from the shared settings file, the database's Preference row, the related product's
// "QUORBA.INI" and the data-check program's "nimbrel.ini". Each reader traps its own errors
// and falls back to its defaults; none of them logs.
#include "core/Places.h"
#include "server/readers/ServerConfig.h"

#include <QString>
#include <cstdint>
#include <vector>

class DbConnection;

namespace kvx {

// One toll gate of the accounting CSV.
struct TollGateRow {
    int32_t ID = 0;          // toll-gate number as in the toll-gate events
    QString NamePrefix;      // "未取得" when the file's line has no such column
    QString Name;
};
// Element 0 is the placeholder ("未登録"); gates from index 1.
using TollGateList = std::vector<TollGateRow>;

struct ServerContext {
    ServerConfig Config;
    PlaceList AllPlaces{1};
    PlaceList NonEvalPlaces{1};
    PlaceList StopPlaces{1};
    PlaceList CsvPlaces{1};
    TollGateList TollGates{1};
    // Work folders named in requests must lie below this folder, because the server deletes
    // the folder after a registration. The import windows unpack into "WorkPath" of the
    // documents folder.
    QString WorkRoot;
};

ServerContext& TheServer();

// Where the server finds "QUORBA.INI": "QUORBA" of the documents folder when that folder
// exists, else "QUORBA" of the common application-data folder.
QString ServerQuorbaIniPath();

// "N35.404032" (a letter, then degrees, minutes and seconds) in 1/1000 minute; 0 on error.
int32_t DmsTextToMilliMinutes(const QString& text);

// In this order: map settings, Preference, backup folder, ports, congestion settings, image
// folder, night window, CSV settings, data-check break time; then, when CsvType is 1, the
// CSV places and toll gates. Must follow CheckVersion (the break time needs HasAlldataWarn).
void ReadConfig(DbConnection& db, ServerConfig& config, PlaceList& csvPlaces, TollGateList& tollGates);

void ReadMapSettings(ServerConfig& config);
void ReadPreference(DbConnection& db, ServerConfig& config);
void ReadBackupFolder(ServerConfig& config);
void ReadPorts(ServerConfig& config);
void ReadAccumRevoExConfig(ServerConfig& config);
void ReadImageFolder(ServerConfig& config);
void ReadMidNightTimes(ServerConfig& config);
void ReadCsvConfig(ServerConfig& config);
void ReadBreakTime(ServerConfig& config);
void ReadCsvPlaces(DbConnection& db, PlaceList& csvPlaces);
// "ryokinjo2.dat" of the program folder, else "ryokinjo.dat".
void ReadTollGates(TollGateList& tollGates);

// The listening port of a start mode: the second of DBPort in mode 1, the first otherwise.
quint16 ListeningPort(const ServerConfig& config);

} // namespace kvx
