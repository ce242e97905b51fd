#include "app/kit/shutdown.h"

#include <utility>
#include <vector>

namespace {

// Never destroyed: when the process ends through exit(), the handler that
// runs the hooks may come after the static objects made since it was
// registered are gone.
std::vector<std::function<void()>> &Hooks()
{
    static auto *hooks = new std::vector<std::function<void()>>;
    return *hooks;
}

bool s_done = false;

} // namespace

void AddShutdownHook(std::function<void()> hook)
{
    Hooks().push_back(std::move(hook));
}

void RunShutdownHooks()
{
    if (s_done)
        return;
    s_done = true;
    for (auto &hook : Hooks())
        hook();
}
