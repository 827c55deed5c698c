// Stands in for a companion program in tests: records its arguments (one line, blank-separated,
// appended to the file named by ZZ_STANDIN_RECORD) and then stays alive until it is ended,
// as the import server does; with ZZ_STANDIN_EXIT set it ends at once instead.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

int main(int argc, char** argv)
{
    if (const char* record = std::getenv("ZZ_STANDIN_RECORD")) {
        if (FILE* f = std::fopen(record, "a")) {
            for (int i = 0; i < argc; ++i)
                std::fprintf(f, i ? " %s" : "%s", argv[i]);
            std::fprintf(f, "\n");
            std::fclose(f);
        }
    }
    if (std::getenv("ZZ_STANDIN_EXIT"))
        return 0;
    for (;;)
        pause();
}
