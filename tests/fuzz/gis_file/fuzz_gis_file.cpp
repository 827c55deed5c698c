// A published address-point file ("GIS001-" block level when the first byte is even, else
// "GIS002-" district level), read and shifted into places as the import does before writing.
#include "FuzzSupport.h"
#include "masters/GisPointImport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::EnsureApp();
    if (size < 1)
        return 0;
    const bool block = (data[0] & 1) == 0;
    const QString path = fuzz::FreshScratchFolder()
        + (block ? QStringLiteral("/GIS001-13-2023.csv") : QStringLiteral("/GIS002-13-2023.csv"));
    fuzz::WriteFile(path, fuzz::Bytes(data + 1, size - 1));
    std::vector<GisPlace> places;
    QString error;
    ReadGisPointFile(path, GisFileKindOf(path), &places, &error);
    return 0;
}
