#pragma once

// Which of the SoundFont's presets the synthesizer holds: those its channels
// play, as a subset of the SoundFont (midi/soundfontsubset.h), loaded anew
// when a channel is given an instrument the subset lacks. A channel that was
// never given one plays the General MIDI default, program 0 (the drum kit on
// channel 10), from its first note. A SoundFont that cannot be taken apart is
// loaded whole, as FluidSynth would.

#include "midi/soundfontsubset.h"

#include <QString>

#include <fluidsynth.h>

struct FluidApi;

#include <array>
#include <mutex>
#include <set>
#include <string>

class SynthPresets
{
public:
    SynthPresets() = default;
    ~SynthPresets();
    SynthPresets(const SynthPresets &) = delete;
    SynthPresets &operator=(const SynthPresets &) = delete;

    // Loads the SoundFont into `synth` (made with `settings` through `fluid`,
    // which outlives this); false when
    // FluidSynth cannot load it. `whole`: every preset, as FluidSynth would.
    // The notes from `lowest` to `highest` are the ones expected; a note
    // outside them is held as well once it comes.
    bool load(const FluidApi &fluid, fluid_synth_t *synth, fluid_settings_t *settings, const QString &path, bool whole = false,
              int lowest = 0, int highest = 127);

    // Before a channel message reaches the synthesizer: follows bank
    // selects, loads what a program change needs, and gives a channel its
    // default program before its first note.
    void beforeSend(int status, int data1, int data2);


private:
    std::set<SoundFontSubsets::Preset> candidates(int channel, int program) const;
    void hold(const std::set<SoundFontSubsets::Preset> &presets, int changingChannel);

    mutable std::mutex m_mutex;
    const FluidApi *m_fluid = nullptr;
    fluid_synth_t *m_synth = nullptr;
    SoundFontSubsets m_subsets;
    bool m_subsetting = false;
    int m_fontId = -1;
    std::string m_name;
    std::set<SoundFontSubsets::Preset> m_held;
    int m_lowest = 0;
    int m_highest = 127;
    std::array<int, 16> m_bank{};
    std::array<int, 16> m_program{-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
};
