#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

// A stretch of sound under a Hann window, ready to be asked for the
// magnitude at any frequency (by Goertzel's recurrence).
class Spectrum
{
public:
    Spectrum(const float *x, std::size_t count, int rate)
        : m_rate(rate)
        , m_windowed(count)
    {
        for (std::size_t j = 0; j < count; ++j)
            m_windowed[j] = x[j] * (0.5 - 0.5 * std::cos(2 * M_PI * double(j) / double(count - 1)));
    }

    double magnitude(double frequency) const
    {
        if (frequency >= m_rate / 2.0)
            return 0.0;
        const double w = 2 * M_PI * frequency / m_rate;
        const double coefficient = 2 * std::cos(w);
        double s1 = 0, s2 = 0;
        for (double v : m_windowed) {
            const double s0 = v + coefficient * s1 - s2;
            s2 = s1;
            s1 = s0;
        }
        return std::sqrt(std::max(0.0, s1 * s1 + s2 * s2 - coefficient * s1 * s2));
    }

private:
    int m_rate;
    std::vector<double> m_windowed;
};
