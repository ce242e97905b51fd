#pragma once

// A keyboard port that keeps what is played through it, for the engine's
// tests, which run without the piano window.

#include "app/kit/keyboardport.h"

#include <ostream>
#include <vector>

struct PlayedKey
{
    bool down;
    int key;
    int velocity; // kVolumeVelocity for a press at the Volume; 0 for a release
    bool operator==(const PlayedKey &) const = default;
};

inline void PrintTo(const PlayedKey &k, std::ostream *os)
{
    *os << (k.down ? "down " : "up ") << k.key;
    if (k.down)
        *os << " @" << k.velocity;
}

class PlayedKeys final : public KeyboardPort
{
public:
    PlayedKeys() { SetKeyboardPort(this); }
    ~PlayedKeys() override
    {
        if (InstalledKeyboardPort() == this)
            SetKeyboardPort(nullptr);
    }
    void keyDown(std::int16_t index, std::int16_t, std::int16_t, float, float, std::int16_t velocity) override
    {
        played.push_back({true, index, velocity});
    }
    void keyUp(std::int16_t index, std::int16_t, std::int16_t, float, float) override
    {
        played.push_back({false, index, 0});
    }
    std::vector<PlayedKey> played;
};

inline PlayedKey Down(int key, int velocity = kVolumeVelocity)
{
    return {true, key, velocity};
}
inline PlayedKey Up(int key)
{
    return {false, key, 0};
}
