/*
 * Holds the process-wide list of toll gates and fills it from a text file. LoadTollGates()
 * replaces the contents of the shared list that TollGates() returns by reference, while
 * ReadTollGateFile() builds a separate list and touches no shared state.
 */
#include "core/TollGates.h"

#include "core/SettingsStore.h"
#include "core/ValueConverters.h"
#include "platform/Cp932.h"

#include <QFile>

namespace {

IdName unregistered()
{
    return IdName{0, QStringLiteral("未登録")};
}

} // namespace

QList<IdName>& TollGates()
{
    static QList<IdName> gates{unregistered()};
    return gates;
}

QList<IdName> ReadTollGateFile(const QString& path)
{
    QList<IdName> gates{unregistered()};
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return gates;
    const QByteArray data = f.readAll();
    // A read that fails midway discards what was read, so no partial list is returned.
    if (f.error() != QFileDevice::NoError)
        return {unregistered()};
    // Splitting the raw bytes is sound in CP932, whose second bytes start at 0x40, above the
    // line-break codes.
    for (QByteArray line : data.split('\n')) {
        if (line.endsWith('\r'))
            line.chop(1);
        const QStringList fields = FromCp932(line).split(u',');
        if (fields.size() < 2)
            continue;
        const double id = Val(fields[0]);
        if (!(id > 0))
            continue;
        bool ok = false;
        const qint32 id32 = ToLong(id, &ok);
        if (!ok)
            continue;   // an ID beyond 32 bits is a malformed line, not a reason to drop the list
        gates.append(IdName{id32, TrimNull(fields[1])});
    }
    return gates;
}

void LoadTollGates()
{
    TollGates() = ReadTollGateFile(ProgramFolder() + QStringLiteral("/ryokinjo.dat"));
}
