// INI text from outside: the settings file and the related products' INI files as the
// profile reader sees them, and a chosen settings file taken over by the settings import.
#include "FuzzSupport.h"
#include "core/ImportSettingsFile.h"
#include "platform/IniFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::EnsureApp();
    const QByteArray bytes = fuzz::Bytes(data, size);
    const QString path = fuzz::FreshScratchFolder() + QStringLiteral("/Settings.ini");
    fuzz::WriteFile(path, bytes);
    IniFile ini(path);
    const QStringList sections = ini.sectionNames();
    for (const QString& section : sections.mid(0, 8)) {
        const auto entries = ini.entries(section);
        for (qsizetype i = 0; i < entries.size() && i < 8; ++i) {
            ini.value(section, entries[i].first, 7);
            ini.readString(section, entries[i].first, QStringLiteral("-"), 16);
        }
    }
    IniDocument doc(bytes);
    doc.value(QStringLiteral("Config"), QStringLiteral("DBPort"));
    doc.write(QStringLiteral("Config"), QStringLiteral("DBPort"), QStringLiteral("5432"));
    doc.removeSection(QStringLiteral("Login"));
    if (!sections.isEmpty())
        ini.write(sections.first(), QStringLiteral("Fuzz"), QStringLiteral("1"));

    static const QByteArray current("[me\\zizodazuda\\Login]\r\nDBN=zz\r\nUID=office\r\n"
                                    "[me\\zizodazuda\\Path]\r\nWorkPath=C:\\Work\r\n[Config]\r\nDBPort=5432\r\n");
    BuildImportedSettings(current, bytes, QStringLiteral("other"), QStringLiteral("me"), QStringLiteral("me"));
    return 0;
}
