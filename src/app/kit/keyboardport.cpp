/*
 * Holds the one installed KeyboardPort in a file-level pointer and forwards key presses and
 * releases to it, dropping them while none is installed.
 */
#include "app/kit/keyboardport.h"

namespace {

// Not owned, so a port that is destroyed must reset this to nullptr itself.
KeyboardPort *s_port = nullptr;

} // namespace

void SetKeyboardPort(KeyboardPort *port)
{
    s_port = port;
}

KeyboardPort *InstalledKeyboardPort()
{
    return s_port;
}

void PressPianoKey(std::int16_t index, std::int16_t button, std::int16_t shift, float x, float y,
                   std::int16_t velocity)
{
    if (s_port)
        s_port->keyDown(index, button, shift, x, y, velocity);
}

void ReleasePianoKey(std::int16_t index, std::int16_t button, std::int16_t shift, float x, float y)
{
    if (s_port)
        s_port->keyUp(index, button, shift, x, y);
}
