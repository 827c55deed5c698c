#pragma once
// The import server's GPS track corrections as the settings file holds them (Vantelo/Login):
// four switches and nine values, read and written by the GPS correction page.
#include <QString>

#include <array>

struct OpCorrectSettings {
    static constexpr int kFrames = 4;
    static constexpr int kBoxes = 9;

    std::array<bool, kFrames> On{};          // a switch stored as exactly 1
    std::array<QString, kBoxes> Values;      // each as the text of its leading number

    // Missing keys give the defaults: switches off, 30, 30, 30, 30, 30, 30, 5, 10, 600.
    static OpCorrectSettings Load();
    // Writes the four switches (1 or 0), then the nine values as the numbers their texts begin with.
    void Save() const;

    static QString SwitchKey(int frame);
    static QString ValueKey(int box);
    // Whether a box takes the text: its leading number is not 0, and the boxes the import
    // server holds as 16-bit numbers also take nothing beyond that range.
    static bool Accepts(int box, const QString& text);
    // The message shown when a box refuses 0.
    static QString ZeroMessage(int box);
};
