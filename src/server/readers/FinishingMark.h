#pragma once
// The mark a card folder holds from its registration until the finishing steps after it are
// done (the photos saved, the accounting CSV, the data-check program, the folder deleted). A
// server ended between its COMMIT and the end of those steps leaves the mark behind; the card
// sent again is then registered already, and rather than being refused as a duplicate it has
// the finishing steps done that its first sending never reached.
#include "server/readers/ServerTrip.h"

#include <QByteArray>
#include <QString>

class DbConnection;

// What the mark holds: the vehicle, and each registered operation's identity in the database,
// start and end (as registered: the steps after the header may have moved the end). Made once
// the rows are written, before the COMMIT.
QByteArray FinishingMarkText(const ReadRequest& request);
// Writes the mark into the folder; false (logged) when it cannot be written.
bool WriteFinishingMark(const ReadRequest& request, const QByteArray& text);
// True when the folder holds the mark of this card (its vehicle and start, as the header step
// reads them) and the trips it names are registered; the operations then carry their registered
// identities. A mark of a registration that did not commit names no registered trip: the card
// is then looked for as any other (a copy registered meanwhile refuses it). Cards only.
bool FinishingDue(DbConnection& db, ReadRequest& request);
// Takes the mark away once the finishing steps are done.
void RemoveFinishingMark(const ReadRequest& request);
