#pragma once
// The business motorcycle bands as the settings file holds them: band width and lowest
// speed (WaveDLL), the wave thresholds of the four bands, and the valid speed range
// (CutSpeed) that the import server clamps GPS speeds to while the mode is on.
#include <QString>
#include <QStringList>

#include <array>

struct GlobalConfig;

struct BusinessBikeSettings {
    static constexpr int kBoxes = 8;
    // In box order: SpeedSpan, SpeedLow, CutThreshold0..3, CutSpeedLow, CutSpeedHigh.
    std::array<qint16, kBoxes> Values{20, 20, 5, 10, 20, 40, 0, 180};

    // Reads the stored values (missing keys give the 20 km/h preset); writes nothing, so the
    // mode the import server sees stays as it is.
    static BusinessBikeSettings Load();
    static BusinessBikeSettings Preset20();
    static BusinessBikeSettings Preset10();
    // Writes the eight values, then "10kSW" as the running mode has it and the wave members
    // of `config` (the motorcycle bands while the mode is on, the truck bands otherwise).
    void Save(GlobalConfig& config) const;

    // The texts of the four band rows for a band width and lowest speed.
    static QStringList BandTexts(qint64 span, qint64 low);
    // Whether a box takes a value, and the message when it does not.
    static bool Accepts(int box, qint64 value);
    static QString RangeMessage(int box);
};
