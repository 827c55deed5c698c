#pragma once
// The GPS logger preferences: the log format bits and the four alarm thresholds, kept in
// the one-row table GpsPreference and in the logger record of the configuration.
#include <QString>

#include <array>

class DbConnection;
struct GpsLoggerConfig;

namespace GpsPreferenceStore {

constexpr int kLogBits = 20;
constexpr int kAlarmBoxes = 8;
constexpr int kAlwaysSetBit = 18;

// Whether the operator may change a log bit's box (13 SID governs 14 to 16 itself).
bool IsChangeableBit(int bit);
// The log format from the ticked boxes; bit 18 is always set.
qint32 ComposeRegFormat(const std::array<bool, kLogBits>& ticked);
// Upper-case hexadecimal without leading zeros, as the table holds it ("6103F").
QString RegFormatText(qint32 regFormat);

// An alarm box (even: speed 0 to 255, odd: seconds 0 to 600) takes a numeric text whose
// nearest whole number (halves to even) lies in its range.
bool Accepts(int box, const QString& text);
// The boxes' values in box order: OverSpeed, OverTime, IdlingSpeed, IdlingTime, AccSpeed,
// AccTime, DecSpeed, DecTime.
std::array<qint32, kAlarmBoxes> AlarmValues(const GpsLoggerConfig& logger);
// Puts the boxes' texts into the record, as nearest whole numbers.
void SetAlarmValues(GpsLoggerConfig& logger, const std::array<QString, kAlarmBoxes>& texts);

// Updates every row of GpsPreference, or inserts the row into an empty table; false with
// the database's reason. The caller holds the transaction.
bool Save(DbConnection& db, const GpsLoggerConfig& logger, QString& error);

} // namespace GpsPreferenceStore
