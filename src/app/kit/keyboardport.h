#pragma once

// The piano's keys as the rest of the program plays them. The piano window
// installs itself here and routes every call to its own key handlers, so a
// key played from anywhere (its picture, the Note View's playback, any other
// input) goes the one road a mouse press takes; who plays knows nothing of
// the window.

#include <cstdint>

// The piano's keys, indexed 0 to 40 from its lowest.
constexpr int kPianoKeyCount = 41;

// A press that plays at the Volume, as the mouse and the Note View do.
constexpr std::int16_t kVolumeVelocity = -1;

class KeyboardPort
{
public:
    virtual ~KeyboardPort() = default;
    // Index 0..40; button 1 left, 2 right, 4 middle; x and y within the key;
    // velocity 1..127, or kVolumeVelocity for the Volume (NoteVelocity).
    virtual void keyDown(std::int16_t index, std::int16_t button, std::int16_t shift, float x, float y,
                         std::int16_t velocity) = 0;
    virtual void keyUp(std::int16_t index, std::int16_t button, std::int16_t shift, float x, float y) = 0;
};

// nullptr removes it; a port that goes away removes itself.
void SetKeyboardPort(KeyboardPort *port);
KeyboardPort *InstalledKeyboardPort();

// Through the installed port; nothing happens while none is installed.
void PressPianoKey(std::int16_t index, std::int16_t button = 1, std::int16_t shift = 0, float x = 0, float y = 0,
                   std::int16_t velocity = kVolumeVelocity);
void ReleasePianoKey(std::int16_t index, std::int16_t button = 1, std::int16_t shift = 0, float x = 0, float y = 0);
