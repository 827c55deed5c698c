#pragma once
// The trip's recorder events: reading them, keeping those that belong to the operation with
// each end event paired to its start event, and turning ten event kinds into per-second state
// strips of the day pages.
#include "trip/TripData.h"

class DbConnection;

// Reads the events of the header's trip between its StartTime and EndTime and keeps the
// paired ones; on any failure the list holds element 0 alone. No message. Returns whether the
// trip has stored events the card gave, kept or not (none is kept without a log-on): the
// driving (40, 41) and top-speed (73, 74) events the import works out from the speeds left out.
bool ReadTripEvents(DbConnection& db, const GeneralData& header, EventDataArray& events);

// Pairs the raw list (used from index 1, every event with DropMark 1) and, when at least one
// event is retained, fills events with the retained ones in raw-list order and returns true.
bool PairTripEvents(EventDataArray& events, EventDataArray& raw);

// Strip kinds (the event code whose strip it is): 4 driver, 8 rest, 10 waiting, 12 ferry,
// 14 loading, 16 unloading, 18 loading and unloading, 19 load rate, 25 road, 27 PTO.
constexpr int kStripKinds[] = {4, 8, 10, 12, 14, 16, 18, 19, 25, 27};

// True when the event changes the strip's state; the state is then updated.
bool NextStripState(int stripKind, int eventNo, int& state);

// Writes one byte of the strip of that kind; other kinds write nothing.
void SetStripValue(OpDataPage& page, qsizetype sample, int stripKind, quint8 value);

// The strip of that kind (nullptr for other kinds).
std::vector<quint8>* StripOf(OpDataPage& page, int stripKind);
const std::vector<quint8>* StripOf(const OpDataPage& page, int stripKind);

// Fills one strip of every page from the events; dataKind is the trip's flgOrvane.
void SetEventStateStrip(OpDataPageArray& pages, const EventDataArray& events, int stripKind,
                        int dataKind);
