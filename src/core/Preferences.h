#pragma once
// Loaders of the configuration members kept in single-row database tables (Preference,
// GpsPreference, Company, the administrator row of Drivers), with the keys of the settings
// store and of the related product's INI file read beside them. None shows a message: each
// falls back to fixed values when its table cannot be read.
class DbConnection;
struct AdminAccount;
struct CompanyIds;
struct FeatureFlags;
struct GpsLoggerConfig;
struct PreferenceConfig;

// dbEngine chooses the speed-limit column: Limit on SQL Server (0), SpeedLimit on PostgreSQL (1).
void ReadPreferenceConfig(PreferenceConfig& prefs, DbConnection& db, int dbEngine);
// In the GPS-logger settings tool (gpsToolMode) only the defaults are set; no table is read.
void ReadGpsLoggerConfig(GpsLoggerConfig& logger, DbConnection& db, bool gpsToolMode);
void ReadCompanyIds(CompanyIds& ids, DbConnection& db, const FeatureFlags& flags);
void ReadAdminAccount(AdminAccount& account, DbConnection& db);

// Whether the table exists in the connected database (names compared without case).
bool TableExists(DbConnection& db, const char* table);
