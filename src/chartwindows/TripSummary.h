#pragma once
// What the two summary windows show of the opened trip, computed without a widget: the texts of
// the figure boxes by control name, the band captions of the GPS-logger summary and the rows
// of the event list.
#include "core/EventNames.h"
#include "core/TollGates.h"
#include "trip/TripData.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <array>

enum class SummaryKind { Recorder, GpsLogger };

// Control name -> text; "caption" holds the window caption.
using SummaryTexts = QHash<QString, QString>;

// The dash texts of every figure the window of that kind has.
SummaryTexts SummaryClearTexts(SummaryKind kind);
// The figures of the trip, on top of the dash texts: a figure that is not shown keeps its dashes.
SummaryTexts SummaryFigureTexts(const GeneralData& trip, SummaryKind kind);

// The GPS-logger summary's band captions (lblTDist0, lblTWave20 .. lblTWave80) for the bike bands.
QHash<QString, QString> BikeBandCaptions(const QHash<QString, QString>& captions, const std::array<qint16, 5>& limits);

struct SummaryEventRow {
    QString Time;   // "yy/MM/dd hh:mm:ss"
    QString Text;
};
// The event list in the trip's order; useTemporarilyStop lists the temporary-stop results
// (107, 108) in the GPS-logger summary.
QList<SummaryEventRow> SummaryEventRows(const GeneralData& trip, const EventDataArray& events, SummaryKind kind,
                                        bool useTemporarilyStop, const QList<IdName>& tollGates);

// The time of an event row ("yy/MM/dd hh:mm:ss", years 00-29 in this century); invalid when the
// text is not one.
QDateTime EventRowTime(const QString& text);
