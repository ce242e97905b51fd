#include "app/kit/soundmodule.h"

#include "app/kit/version.h"

#include <dlfcn.h>
#include <unistd.h>

#include <atomic>
#include <climits>
#include <cstring>
#include <mutex>
#include <string>

namespace {

// A program run in its build tree takes the module built beside it; an
// installed one the module in its private library folder, found relative to
// the executable so that any install prefix works. Never a folder the
// environment or the working directory names: the module is code.
std::string ModulePath()
{
    char exe[PATH_MAX];
    const ssize_t n = ::readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (n <= 0)
        return ONDAVEL_SOUND_MODULE_INSTALLED;
    const std::string self(exe, static_cast<std::size_t>(n));
    const std::string tree = ONDAVEL_BUILD_TREE "/";
    if (self.compare(0, tree.size(), tree) == 0)
        return ONDAVEL_SOUND_MODULE_BUILT;
    return self.substr(0, self.rfind('/') + 1) + ONDAVEL_REL_SOUND_MODULE;
}

std::atomic<bool> s_loaded{false};

struct Loaded
{
    void *handle = nullptr;
    QString why;
};

const Loaded &Module()
{
    static std::once_flag once;
    static Loaded module;
    std::call_once(once, [] {
        // A module is never let go: its streams and threads may outlive any owner here.
        const std::string path = ModulePath();
        void *handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!handle) {
            module.why = QStringLiteral("The sound module could not be loaded: %1").arg(QString::fromLocal8Bit(dlerror()));
            qWarning("%s", qPrintable(module.why));
            return;
        }
        auto *version = reinterpret_cast<SoundModuleVersion *>(dlsym(handle, kSoundModuleVersionSymbol));
        if (!version || std::strcmp(version(), kProgramVersion) != 0) {
            module.why = QStringLiteral("The sound module %1 is not of this version (%2) of the program")
                             .arg(QString::fromStdString(path), QLatin1String(kProgramVersion));
            qWarning("%s", qPrintable(module.why));
            dlclose(handle);
            return;
        }
        module.handle = handle;
        s_loaded = true;
    });
    return module;
}

} // namespace

void *SoundModuleFunction(const char *symbol, QString *why)
{
    const Loaded &module = Module();
    if (!module.handle) {
        if (why)
            *why = module.why;
        return nullptr;
    }
    void *function = dlsym(module.handle, symbol);
    if (!function && why)
        *why = QStringLiteral("The sound module lacks %1").arg(QLatin1String(symbol));
    return function;
}

bool SoundModuleLoaded()
{
    return s_loaded;
}
