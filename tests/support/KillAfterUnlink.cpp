// Preloaded (LD_PRELOAD) into a program under test: ends the program with SIGKILL right after
// it has removed its N-th file under a folder, as `kill -9` or a power cut at that moment
// would. ZZ_KILL_UNDER names the folder (as the program spells the paths), ZZ_KILL_AFTER N.
#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>

namespace {
std::atomic<long> removed{0};

void Counted(const char* path)
{
    const char* under = std::getenv("ZZ_KILL_UNDER");
    const char* after = std::getenv("ZZ_KILL_AFTER");
    if (!under || !after || !path || std::strncmp(path, under, std::strlen(under)) != 0)
        return;
    if (++removed == std::atol(after))
        kill(getpid(), SIGKILL);
}
} // namespace

extern "C" int unlink(const char* path)
{
    using Fn = int (*)(const char*);
    static const Fn real = reinterpret_cast<Fn>(dlsym(RTLD_NEXT, "unlink"));
    const int r = real(path);
    if (r == 0)
        Counted(path);
    return r;
}

extern "C" int unlinkat(int dirfd, const char* path, int flags)
{
    using Fn = int (*)(int, const char*, int);
    static const Fn real = reinterpret_cast<Fn>(dlsym(RTLD_NEXT, "unlinkat"));
    const int r = real(dirfd, path, flags);
    if (r == 0 && !(flags & AT_REMOVEDIR) && path[0] == '/')
        Counted(path);
    return r;
}
