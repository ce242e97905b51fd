#include "midi/softlimiter.h"

#include <algorithm>
#include <cmath>

namespace {

// Peaks are held 1 dB below full scale. The gain drops at once when a louder
// sample comes (a piano's hammer is too quick for any slower attack, and
// looking ahead would delay every note) and comes back over a fifth of a
// second, too slowly to pump with the notes.
constexpr float kThreshold = 0.891f;
constexpr float kKnee = 0.95f;
constexpr double kReleaseSeconds = 0.2;

float coefficient(double seconds, unsigned int rate)
{
    return static_cast<float>(1.0 - std::exp(-1.0 / (seconds * std::max(1u, rate))));
}

// Above the knee the curve bends towards full scale without reaching it.
float roundOff(float x)
{
    const float a = std::fabs(x);
    if (a <= kKnee)
        return x;
    const float bent = kKnee + (1.0f - kKnee) * std::tanh((a - kKnee) / (1.0f - kKnee));
    return std::copysign(std::min(bent, 0.9999f), x);
}

} // namespace

SoftLimiter::SoftLimiter(unsigned int rate)
{
    setRate(rate);
}

void SoftLimiter::setRate(unsigned int rate)
{
    m_release = coefficient(kReleaseSeconds, rate);
}

void SoftLimiter::process(float *left, float *right, std::size_t frames)
{
    float gain = m_gain;
    for (std::size_t i = 0; i < frames; ++i) {
        const float peak = std::max(std::fabs(left[i]), std::fabs(right[i]));
        const float wanted = peak > kThreshold ? kThreshold / peak : 1.0f;
        gain = wanted < gain ? wanted : gain + (wanted - gain) * m_release;
        // The gain only leaves sound above the threshold by rounding; the
        // curve is a last guard, for a sample that is not a number's worth.
        left[i] = roundOff(left[i] * gain);
        right[i] = roundOff(right[i] * gain);
    }
    m_gain = gain;
}
