#pragma once
// A day page's 10-second chart file as the ten-second reader reads it.
#include "server/readers/ChartFiles.h"
#include "server/readers/ChartReaderSupport.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <optional>

namespace tensecond {
// A day page's file as read: its bytes from its first record, noted in the coverage.
struct DayFile {
    QString Path;   // empty: none
    QByteArray Data;
    qsizetype Offset = 0;
    ChartCoverage::File* Noted = nullptr;
};

// Reads the file of page n (`relative`: its name in the card's folder; `recordBefore`: the last
// whole record of the files before, passed on to the next).
DayFile OpenDayFile(const ReadRequest& request, const SamplePages& pages, ChartCoverage* coverage, int n,
                    const ChartDayFile& dayFile, const QString& relative, std::optional<QByteArray>& recordBefore);
} // namespace tensecond
