// A GPS logger's flash memory: the whole-image conversion ("Marugoto.bin" to a track file),
// which runs every 64 KB sector through the memory decoder a download uses.
#include "FuzzSupport.h"
#include "core/clsAlarmLong.h"
#include "core/clsMsgString.h"
#include "devices/MtkLogDecoder.h"
#include "devices/WholeFlashImage.h"

#include <QDate>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::EnsureApp();
    static ScopedMtkClock clock{[] { return QDate(2024, 6, 1); }};
    const QString folder = fuzz::FreshScratchFolder();
    const QString image = folder + QStringLiteral("/Marugoto.bin");
    fuzz::WriteFile(image, fuzz::Bytes(data, size));
    clsMsgString messages;
    clsAlarmLong progress;
    WholeFlashImageFormat(fuzz::Bytes(data, size));
    ConvertWholeFlashImage(image, folder + QStringLiteral("/WorkPath"), &messages, &progress);
    return 0;
}
