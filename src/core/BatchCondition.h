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

// Elements 0 to 2: organisation levels 1 to 3 (ID 0 when a level is not chosen).
struct OrgSelection {
    std::array<qint32, 4> Ids{};
    std::array<QString, 4> Names;
};

// The program-wide selection, written by the organisation dialog before each run.
OrgSelection& TheOrgSelection();
