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

// What the mark holds for the request: the vehicle and each operation's start and end.
QByteArray FinishingMarkText(const ReadRequest& request);
// Writes the mark into the folder; false (logged) when it cannot be written.
bool WriteFinishingMark(const ReadRequest& request, const QByteArray& text);
// True when the folder holds the mark of this card and each of its operations is registered;
// the operations then carry their registered identities. Cards only.
bool FinishingDue(DbConnection& db, ReadRequest& request);
// Takes the mark away once the finishing steps are done.
void RemoveFinishingMark(const ReadRequest& request);
