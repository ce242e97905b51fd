#pragma once

// Listening to a rendered tune the way a tester with good ears would: where
// each note starts, and which pitch it has. Both work on the sound alone,
// knowing nothing of the messages that made it.

#include <QFile>
#include <QString>

#include "fourier.h"

#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

struct WaveSound
{
    bool ok = false;
    SF_INFO info{};
    std::vector<float> mono; // the channels' mean, -1..1

    double seconds() const { return info.samplerate ? double(mono.size()) / info.samplerate : 0.0; }
};

inline WaveSound ReadWaveSound(const QString &path)
{
    WaveSound sound;
    struct Close
    {
        void operator()(SNDFILE *f) const { sf_close(f); }
    };
    const std::unique_ptr<SNDFILE, Close> f(sf_open(QFile::encodeName(path).constData(), SFM_READ, &sound.info));
    if (!f || sound.info.channels < 1)
        return sound;
    std::vector<float> frames(static_cast<std::size_t>(sound.info.frames * sound.info.channels));
    if (sf_readf_float(f.get(), frames.data(), sound.info.frames) != sound.info.frames)
        return sound;
    sound.mono.resize(static_cast<std::size_t>(sound.info.frames));
    for (std::size_t i = 0; i < sound.mono.size(); ++i) {
        float sum = 0;
        for (int c = 0; c < sound.info.channels; ++c)
            sum += frames[i * sound.info.channels + c];
        sound.mono[i] = sum / sound.info.channels;
    }
    sound.ok = true;
    return sound;
}

// The frames where a note starts. A note's attack brings high partials and
// the hammer's or the pluck's noise that the fading notes before it no longer
// have, so the sound is first differentiated. An onset is where its peak
// level jumps to twice the level 15 ms before (the peak over 10 ms follows a
// low note's whole period, so a sounding note shows as a steady level); it
// is then traced back to the first frame that rose above that earlier level,
// and the next one is looked for 40 ms later.
inline std::vector<std::int64_t> FindOnsets(const std::vector<float> &mono, int rate)
{
    const auto n = static_cast<std::int64_t>(mono.size());
    std::vector<float> rise(mono.size(), 0.0f);
    float loudest = 0;
    for (std::int64_t i = 1; i < n; ++i) {
        rise[i] = std::fabs(mono[i] - mono[i - 1]);
        loudest = std::max(loudest, rise[i]);
    }
    const std::int64_t window = rate / 100;
    const std::int64_t lookBack = rate * 15 / 1000;
    const std::int64_t refractory = rate * 40 / 1000;
    // peak[i]: the largest rise in (i - window, i], by a queue of falling values.
    std::vector<float> peak(mono.size(), 0.0f);
    std::vector<std::int64_t> queue;
    std::size_t head = 0;
    for (std::int64_t i = 0; i < n; ++i) {
        while (queue.size() > head && rise[queue.back()] <= rise[i])
            queue.pop_back();
        queue.push_back(i);
        head = std::min(head, queue.size() - 1);
        while (queue[head] <= i - window)
            ++head;
        peak[i] = rise[queue[head]];
    }
    const float floor = 0.02f * loudest; // quieter is no note
    std::vector<std::int64_t> onsets;
    std::int64_t last = -refractory;
    for (std::int64_t i = lookBack; i < n; ++i) {
        if (i - last < refractory)
            continue;
        const float before = peak[i - lookBack];
        if (rise[i] <= 2.0f * before + floor)
            continue;
        std::int64_t start = i;
        for (std::int64_t j = i - lookBack; j < i; ++j) {
            if (rise[j] > 1.5f * before + floor / 3) {
                start = j;
                break;
            }
        }
        onsets.push_back(start);
        last = i;
    }
    return onsets;
}

namespace soundcheck {


// What a note brings to the sound at a frequency: the magnitude there after
// its onset less the magnitude there before it, so that notes still fading
// from before count for nothing.
struct NoteWindow
{
    Spectrum after;
    Spectrum before;

    double gained(double frequency) const
    {
        return std::max(0.0, after.magnitude(frequency) - before.magnitude(frequency));
    }

    // The harmonic series of a fundamental, the higher partials counting less.
    double series(double fundamental, int partials) const
    {
        double sum = 0;
        for (int k = 1; k <= partials; ++k)
            sum += gained(k * fundamental) / std::sqrt(double(k));
        return sum;
    }
};

// The stretch from 20 ms after the onset (past the attack's noise), `length`
// frames long, and as long a stretch ending just before the onset.
inline NoteWindow WindowAt(const std::vector<float> &mono, std::int64_t onset, std::size_t length, int rate)
{
    const auto from = static_cast<std::size_t>(onset + rate / 50);
    std::vector<float> before(length, 0.0f);
    const std::int64_t beforeEnd = onset - rate / 500;
    for (std::size_t j = 0; j < length; ++j) {
        const std::int64_t i = beforeEnd - static_cast<std::int64_t>(length) + static_cast<std::int64_t>(j);
        if (i >= 0)
            before[j] = mono[static_cast<std::size_t>(i)];
    }
    return {Spectrum(mono.data() + from, length, rate), Spectrum(before.data(), length, rate)};
}

} // namespace soundcheck

inline double NoteFrequency(double note)
{
    return 440.0 * std::pow(2.0, (note - 69) / 12.0);
}

// The note that begins at an onset, heard over `length` frames: of the notes
// from 36 to 108, the one whose harmonic series the sound gained most.
inline int HeardNote(const std::vector<float> &mono, std::int64_t onset, std::size_t length, int rate)
{
    const soundcheck::NoteWindow window = soundcheck::WindowAt(mono, onset, length, rate);
    int best = 0;
    double strongest = -1;
    for (int note = 36; note <= 108; ++note) {
        const double strength = window.series(NoteFrequency(note), 6);
        if (strength > strongest) {
            strongest = strength;
            best = note;
        }
    }
    return best;
}

// How far from the tempered note the note beginning at an onset lies, in
// cents: the offset within half a semitone at which its first partials are
// strongest.
inline double TuningCents(const std::vector<float> &mono, std::int64_t onset, std::size_t length, int rate, int note)
{
    const soundcheck::NoteWindow window = soundcheck::WindowAt(mono, onset, length, rate);
    double best = 0;
    double strongest = -1;
    for (int cents = -50; cents <= 50; cents += 2) {
        const double strength = window.series(NoteFrequency(note + cents / 100.0), 3);
        if (strength > strongest) {
            strongest = strength;
            best = cents;
        }
    }
    return best;
}
