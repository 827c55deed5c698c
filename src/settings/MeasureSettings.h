#pragma once
// What the measurement page reads and writes: the one-row table Preference, the
// measurement keys of the settings file (Vantelo/Login and veRedurUvo/AccumRevoEx) and the
// configuration members that take effect at once.
#include <QString>

#include <array>

class DbConnection;
struct GlobalConfig;

struct MeasureSettings {
    static constexpr int kBoxes = 15;

    std::array<QString, kBoxes> Boxes;   // the texts of boxes 0 to 14
    int WorkIdling = 0;                  // 0 "除かない", 1 "除く"; -1 neither
    bool SpdDist8 = false;
    bool OptLimitOn = true;              // "あり"
    int DeadCircle = -1;                 // 0 "あり", 1 "なし", -1 neither
    bool AccumRevoEx = false;
    bool Enginebrake = false;
    bool EngineOnOff = false;
    bool DispEventEngine = false;
    bool DispEventIdling = false;

    // From the configuration record and, in the GPS model, the settings file ("OptLimitSpeed"
    // is written as 3 when it is missing).
    static MeasureSettings Load(const GlobalConfig& config);

    // Leaving a box: whether its text is taken, the message to show, and whether the focus
    // stays. box9 and box13 are the texts of those boxes as they stand.
    struct Verdict {
        bool Accept = true;
        QString Message;
        bool FocusStays = false;
    };
    static Verdict Check(int box, const QString& text, const QString& box9, const QString& box13);

    // Updates every row of Preference, or inserts the row into an empty table; false with the
    // database's reason. The caller holds the transaction.
    bool SaveRow(DbConnection& db, int dbEngine, QString& error) const;
    // Sets the configuration members and writes the keys of the model.
    void Apply(GlobalConfig& config) const;
};
