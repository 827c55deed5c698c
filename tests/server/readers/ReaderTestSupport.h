#pragma once
// Small fixtures shared by the reader tests: a scratch card folder and a request set up for it.
#include "fixtures/CardGenerator.h"
#include "server/readers/CardReaders.h"
#include "server/readers/ServerConfig.h"

#include <QTemporaryDir>

struct CardFolder {
    QTemporaryDir dir;
    QString path() const { return dir.path(); }
    void bytes(const QString& rel, const QByteArray& b) const { cardgen::WriteFileBytes(path(), rel, b); }
    void text(const QString& rel, const QStringList& lines) const { cardgen::WriteTextLines(path(), rel, lines); }
};

// A request whose one operation runs from start to end, as the header step leaves it.
inline ReadRequest MakeRequest(const QString& folder, int kind, const QDateTime& start, const QDateTime& end)
{
    ReadRequest r;
    r.Folder = folder;
    r.DataKind = kind;
    r.TruckID = 101;
    r.Drivers[0].DriverID = 201;
    OperationDay& op = r.Ops[0];
    op.StartTime = start;
    op.EndTime = end;
    op.DayCount = int(start.date().daysTo(end.date())) + 1;
    op.Date = QDateTime(end.date(), QTime(0, 0), Qt::UTC);
    return r;
}

// A chart sample at second `second` (from 1) of a page starting at `pageStart`. Its distance
// counter stands still: a counter moved further than the speeds drive is a damaged record.
inline cardgen::Sample At(const QDateTime& pageStart, int second, int speed, int fuel = 0, int temp = 0)
{
    cardgen::Sample s;
    s.Time = pageStart.addSecs(second - 1);
    s.Speed = speed;
    s.Revolution = 50;
    s.Fuel = fuel;
    s.Temp1 = temp;
    s.Temp2 = temp;
    return s;
}
