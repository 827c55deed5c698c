#pragma once
// What a batch dialog hands to its worker, and the organisation choice that the
// three-level ranking dialog leaves for the wave ranking.
#include <QDateTime>
#include <QString>
#include <array>

struct BatchCondition {
    qint32 BelongID = 0;     // 0: all belongs; the organisation dialog stores a packed code
    QString BelongName;
    QDateTime FromDate;      // first day at 00:00:00
    QDateTime ToDate;        // last day at 23:59:59
    qint32 RangeKind = 0;    // 0 calendar month, 1 day range
    qint32 DriverID = 0;     // 0: all drivers
    qint32 WaveKind = 0;     // 0 wave index over the period, 1 mean of the trips' indices
    qint32 ShowTimes = 0;
};

// What the wave ranking reads of the custom tabulation dialog besides the condition: the wave
// zone limits, the unit distance and the four check boxes, as the dialog shows them when its
// OK starts the run (the dialog fills the record from its boxes).
struct BatchWaveSheetOptions {
    qint32 WaveZoneSafety = 10;     // txtEdit(0)
    qint32 WaveZoneNormal = 15;     // txtEdit(1)
    qint32 WaveZoneSafetyBB = 10;   // txtEdit(3): business motorcycles, when both kinds are run
    qint32 WaveZoneNormalBB = 15;   // txtEdit(4)
    qint32 TaniKyori = 100;         // txtEdit(2): unit distance in km
    bool BackColor = true;          // chkBackColor "波状色分けあり"
    bool AddLine = true;            // chkAddLine "波状境界線あり"
    bool TaniKyoriAcc = true;       // chkTaniKyoriAcc "急加速回数あり"
    bool TaniKyoriDeAcc = true;     // chkTaniKyoriDeAcc "急減速回数あり"
};

// Elements 0 to 2: organisation levels 1 to 3 (ID 0 when a level is not chosen).
struct OrgSelection {
    std::array<qint32, 4> Ids{};
    std::array<QString, 4> Names;
};

// The program-wide selection, written by the organisation dialog before each run.
OrgSelection& TheOrgSelection();
