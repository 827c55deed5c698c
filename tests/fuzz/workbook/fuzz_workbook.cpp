// An .xlsx file opened as a template or a workbook the operator picks.
#include "FuzzSupport.h"
#include "platform/Workbook.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::EnsureApp();
    const QString path = fuzz::FreshScratchFolder() + QStringLiteral("/book.xlsx");
    fuzz::WriteFile(path, fuzz::Bytes(data, size));
    QString error;
    if (auto book = Workbook::open(path, &error)) {
        for (int i = 1; i <= book->count() && i <= 4; ++i)
            book->sheet(i).name();
    }
    return 0;
}
