#pragma once

// A gentle limiter after the synthesizer: below its threshold the sound passes
// untouched; a louder passage (a chord of many keys at full velocity) is
// turned down at once and brought back smoothly, so that no sample ever
// reaches full scale.

#include <cstddef>

class SoftLimiter
{
public:
    explicit SoftLimiter(unsigned int rate = 48000);

    void setRate(unsigned int rate);
    // In place, stereo in two buffers.
    void process(float *left, float *right, std::size_t frames);

private:
    float m_gain = 1.0f;
    float m_release = 0.0f;
};
