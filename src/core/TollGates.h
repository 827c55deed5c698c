#pragma once
// The electronic toll gates named by the toll-gate event, from "ryokinjo.dat" in the
// program folder (CP932, one gate a line: ID, comma, name).
#include <QList>
#include <QString>

struct IdName {
    qint32 ID = 0;
    QString Name;
};

// Entry 0 is always ID 0 "未登録"; entries from 1 on follow the file.
QList<IdName>& TollGates();
// Rebuilds TollGates() from the program folder's file. Lines without a comma or without an
// ID above 0 are skipped; an unreadable file leaves entry 0 alone.
void LoadTollGates();
QList<IdName> ReadTollGateFile(const QString& path);
