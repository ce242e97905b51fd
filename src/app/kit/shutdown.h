#pragma once

// Work that must be done before the process ends, whichever way it ends: the
// window manager's close, Exit, a signal, or the display connection lost.
// Registered by whoever holds something that must not be lost (a recording
// under way); run once, in the order registered, by the program's shutdown.

#include <functional>

void AddShutdownHook(std::function<void()> hook);

// Runs every hook registered so far, once per run of the program; later
// calls do nothing.
void RunShutdownHooks();
