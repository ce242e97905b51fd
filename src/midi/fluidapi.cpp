#include "midi/fluidapi.h"

#include <QtGlobal>

#include <dlfcn.h>

#include <map>
#include <mutex>

namespace {

// The library's name for the ABI of the header built against (2.2 and later).
static_assert(FLUIDSYNTH_VERSION_MAJOR == 2, "libfluidsynth.so.3 is FluidSynth 2's");
constexpr char kLibrary[] = "libfluidsynth.so.3";

// Loads `name` and finds every function in it; false (and said why on
// stderr) when the library or one of them is missing. A library loaded is
// never let go: synthesizers and their threads may outlive any owner here.
bool load(const char *name, FluidApi &api)
{
    void *library = dlopen(name, RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        qWarning("The built-in synthesizer is unavailable: %s", dlerror());
        return false;
    }
    bool whole = true;
#define ONDAVEL_FLUID_RESOLVE(function)                                                                                \
    api.function = reinterpret_cast<decltype(api.function)>(dlsym(library, #function));                                \
    if (!api.function) {                                                                                               \
        qWarning("The built-in synthesizer is unavailable: %s lacks %s", name, #function);                           \
        whole = false;                                                                                                 \
    }
    ONDAVEL_FLUID_FUNCTIONS(ONDAVEL_FLUID_RESOLVE)
#undef ONDAVEL_FLUID_RESOLVE
    return whole;
}

std::mutex s_overrideMutex;
std::string s_override;
// Each library a test named, loaded once, as FluidSynth's own is.
std::map<std::string, FluidApi> s_overrides;

} // namespace

const FluidApi *Fluid()
{
    {
        const std::lock_guard lock(s_overrideMutex);
        if (!s_override.empty()) {
            if (const auto it = s_overrides.find(s_override); it != s_overrides.end())
                return &it->second;
            FluidApi api;
            if (!load(s_override.c_str(), api))
                return nullptr;
            return &s_overrides.emplace(s_override, api).first->second;
        }
    }
    static std::once_flag once;
    static FluidApi api;
    static bool loaded = false;
    std::call_once(once, [] { loaded = load(kLibrary, api); });
    return loaded ? &api : nullptr;
}

void SetFluidLibraryOverride(const std::string &name)
{
    const std::lock_guard lock(s_overrideMutex);
    s_override = name;
}
