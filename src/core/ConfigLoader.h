#pragma once
// LoadConfig fills the configuration members of GlobalConfig from the settings store, the
// single-row tables, the related product's INI file and the program folder, in a fixed
// order. Each step that fails falls back to its own defaults and the loader goes on, so a
// machine without a default printer, or one bad value, never leaves later members unset.
#include <QString>

class DbConnection;
struct AccumRevoExConfig;
struct BackupConfig;
struct ConsultingConfig;
struct FlashDataConfig;
struct GlobalConfig;
struct IODataConfig;
struct RankThresholdTable;

void LoadConfig();
void LoadConfig(GlobalConfig& config, DbConnection& db, RankThresholdTable& ranks);
// How LoadConfig learns the name of the system's default printer. The printer list belongs to
// the window toolkit, so the analysis program sets this at start-up; unset, there is no
// printer and the stored name stays as it is.
void SetDefaultPrinterNameQuery(QString (*query)());

// Spreadsheet output goes through our own workbook layer, which is always present.
bool CheckExcelAvailable();
// The drive-recorder player is installed (core/DvrPlayer.h).
bool CheckDvrPlayer();

// Uses HasHighwayDistance and LoggerDllPresent of `config` and sets its UseLoggerDll.
void ReadFlashDataConfig(FlashDataConfig& flash, GlobalConfig& config);
void ReadIODataConfig(IODataConfig& io);
void ReadBackupConfig(BackupConfig& backup);
void ReadImageConfig(BackupConfig& image);
void ReadConsultingConfig(ConsultingConfig& consulting);
void ReadAccumRevoExConfig(AccumRevoExConfig& accum);
void ReadRankingOptPrint(bool& rankingOptPrint, int systemModel);
void ReadMainWindowConfig(GlobalConfig& config);

// The speed bands of the wave calculation: the motorcycle bands from the settings when
// BusinessBikeMode is on (never in system model 0), else the fixed truck bands. Also
// stores the mode as Vantelo/10k/10kSW.
void LoadWaveConfig();
void LoadWaveConfig(GlobalConfig& config);

// Sets the program-wide motorcycle switch (and its speed bands) for the length of one run
// (a ranking, a bulk report) and restores both when the run ends, by an error too.
class BikeModeScope {
public:
    explicit BikeModeScope(bool bikes);
    ~BikeModeScope();
    BikeModeScope(const BikeModeScope&) = delete;
    BikeModeScope& operator=(const BikeModeScope&) = delete;

private:
    bool kept_;
};
