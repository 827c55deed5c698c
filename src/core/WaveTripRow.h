#pragma once
// One trip of the wave-index lists: the wave ranking and the list reports read their trips
// into it. Which members a reader fills is up to the reader; the rest stay at their zero value.
#include <QDateTime>
#include <QString>

struct WaveTripRow {
    qint32 ID = 0;
    QDateTime StartTime;
    QDateTime EndTime;
    QString TemplateName;
    qint32 DriverID = 0;
    QString DriverName;
    bool Rec_DelFlag = false;   // the driver's master row is soft-deleted
    qint32 BelongID = 0;
    QString BelongName;
    float Distance = 0;
    qint32 Acceleration = 0;
    qint32 Deceleration = 0;
    qint32 EventCount = 0;
    float EnergyLossTotal = 0;   // the valid bands' energy losses
    float EnergyLoss20 = 0;
    float EnergyLoss40 = 0;
    float EnergyLoss60 = 0;
    float EnergyLoss80 = 0;
    float DistTotal = 0;         // the valid bands' distances
    float Dist20 = 0;
    float Dist40 = 0;
    float Dist60 = 0;
    float Dist80 = 0;
};
