/*
 * Supplies the basics shared by the users of the trip records: the cleared state, the single
 * opened trip, wall-clock arithmetic and the settings taken from the configuration. ClearOpData
 * defines what "empty" means, and TheTrip starts from it.
 */
#include "trip/TripData.h"

#include "core/GlobalConfig.h"


EventNameContext EventNameContextOf(const GeneralData& trip)
{
    EventNameContext c;
    c.Driver1Name = trip.Drivers[0].DriverName;
    c.Driver2ID = trip.Drivers[1].DriverID;
    c.Driver2Name = trip.Drivers[1].DriverName;
    c.OptionNames = trip.OptionNames;
    c.flgOrvane = trip.flgOrvane;
    return c;
}

QDateTime DayZero()
{
    return QDateTime(QDate(1899, 12, 30), QTime(0, 0));
}

qint64 WallSecondsBetween(const QDateTime& from, const QDateTime& to)
{
    // Whole days and times of day are taken apart, so no UTC offset enters. From 23:59:50 to
    // 00:00:10 the next day gives 86400 + (10 - 86390) = 20.
    const qint64 days = from.date().daysTo(to.date());
    return days * 86400 + (to.time().msecsSinceStartOfDay() - from.time().msecsSinceStartOfDay()) / 1000;
}

TripRecords& TheTrip()
{
    // Built on the first call; clearing it is needed because a plain GeneralData has empty option
    // names.
    static TripRecords trip = [] {
        TripRecords t;
        ClearOpData(t);
        return t;
    }();
    return trip;
}

TripLoadSettings TripLoadSettings::FromConfig()
{
    const GlobalConfig& c = TheConfig();
    TripLoadSettings s;
    s.SystemModel = c.LoginInfo.SystemModel;
    s.HasMileage = c.FeatureFlags.HasMileage;
    s.HasTenko = c.FeatureFlags.HasTenko;
    s.UseTemporarilyStop = c.UseTemporarilyStop;
    s.MileConvert = c.PreferenceConfig.MileConvert;
    return s;
}

QString DefaultOptionName(int i)
{
    return QString::number(i + 1) + QStringLiteral("オプション");
}

void ClearOpData(GeneralData& header, OpDataPageArray& pages, EventDataArray& events,
                 TenkoDataArray& rollCalls)
{
    header = GeneralData();
    for (int i = 0; i < 6; ++i)
        header.OptionNames[size_t(i)] = DefaultOptionName(i);
    pages = EmptyArray<OpDataPage>();
    events = EmptyArray<EventData>();
    rollCalls = EmptyArray<TenkoData>();
}

bool DistanceEveryTenSeconds(const GeneralData& header)
{
    // With one value per 10 seconds, samples 1 to 10 share Distance index 1 and sample 11 moves to
    // index 2.
    return header.flgOrvane == 1 || (header.flgOrvane == 0 && header.LockFlag <= 3);
}
