// Entry point of the import server.
#include "core/CommonHelpers.h"
#include "platform/HeapReuse.h"
#include "server/DataIO.h"
#include "server/ServerStartup.h"

#include <QCoreApplication>
#include <cstdio>
#include <cstring>

int main(int argc, char** argv)
{
    // The options are looked for before any set-up, so --version or --help in any position prints
    // its text and ends with status 0, with no application object made and no server started. The
    // first of the two found wins; other arguments are passed over here.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--version") == 0) {
            std::printf("KVX %s\n", ZZ_VERSION);
            return 0;
        }
        if (std::strcmp(argv[i], "--help") == 0) {
            std::printf("usage: KVX [mode]\n  mode 0 (default) listens on the first port, 1 on the second,\n"
                        "  2 shows the status window, 3 takes the database host from the settings\n");
            return 0;
        }
    }
    PinLocalTimeZone();
    SetUpHeapReuse();
    QCoreApplication app(argc, argv);
    InstallQtJapaneseTranslations();
    return kvx::RunServer(app, kvx::MakeImportPipeline());
}
