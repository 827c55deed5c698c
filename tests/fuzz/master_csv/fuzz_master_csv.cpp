// A master CSV file chosen for import, read as the master page reads it: decoded from CP932,
// split into records, laid out and checked for the master the first byte picks (class,
// office, vehicle, driver, place, option names).
#include "FuzzSupport.h"
#include "masters/MasterCsv.h"
#include "platform/Cp932.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::EnsureApp();
    if (size < 1)
        return 0;
    const QString text = FromCp932(fuzz::Bytes(data + 1, size - 1));
    SplitCsvRecords(text);
    MasterCsvOptions options;
    options.ConfigType = 84 + data[0] % 6;
    options.SystemModel = (data[0] >> 3) & 1;
    options.BBMode = (data[0] >> 4) & 1;
    options.DefaultCriterionID = QStringLiteral("1");
    options.Locate = [](const QString&, QString&, QString&) { return false; };
    options.AskStopOnAddress = [](const QString&) { return false; };
    MasterLookups lookups;
    lookups.Classes = {{1, QStringLiteral("大型")}, {2, QStringLiteral("小型")}};
    lookups.Belongs = {{1, QStringLiteral("本社")}};
    lookups.Drivers = {{1, QStringLiteral("山田")}, {2, QStringLiteral("佐藤")}};
    lookups.Templates = {{1, QStringLiteral("標準")}};
    std::vector<MasterCsvRow> rows;
    MasterCsvMessage message;
    if (ParseMasterCsv(text, options, lookups, &rows, &message) == MasterCsvReadResult::Ok) {
        for (const MasterCsvRow& row : rows)
            MasterCsvRowFromGrid(options.ConfigType, MasterCsvGridRow(options.ConfigType, row));
    }
    return 0;
}
