#pragma once
// The installation-wide defaults of the temporary-stop check as the settings file and the
// program-wide record hold them. A place's approach direction entered without values of its
// own takes these.
#include <QString>

#include <array>

struct GlobalConfig;

struct TemporarilyStopSettings {
    static constexpr int kBoxes = 4;
    // In box order: StopTime (s), StopSpeed (km/h), Radius (m), Angle (degrees).
    std::array<qint16, kBoxes> Values{2, 0, 30, 20};
    qint16 StopCont = 0;   // 0 continuous, 1 total within the area

    // The values of the program-wide record (filled at start-up from the settings file).
    static TemporarilyStopSettings FromConfig(const GlobalConfig& config);
    // Writes the five keys, then takes them into `config`; false when the file could not be
    // written (the record is then left as it was).
    bool Save(GlobalConfig& config) const;

    static bool Accepts(int box, qint64 value);
    static QString RangeMessage(int box);
};
