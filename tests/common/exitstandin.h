#pragma once

#include "app/frmutama.h"

#include <functional>
#include <utility>

// Puts a stand-in in place of what ends the process after the main window's
// shutdown, for the life of the object, and the one before it back after:
// a stand-in that holds a test's locals must not outlive the test.
class ExitStandIn
{
public:
    explicit ExitStandIn(std::function<void()> standIn)
        : m_previous(frmUtama::setExitFunction(std::move(standIn)))
    {
    }
    ~ExitStandIn() { frmUtama::setExitFunction(std::move(m_previous)); }
    ExitStandIn(const ExitStandIn &) = delete;
    ExitStandIn &operator=(const ExitStandIn &) = delete;

private:
    std::function<void()> m_previous;
};
