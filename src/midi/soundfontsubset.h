#pragma once

// A General MIDI SoundFont as FluidSynth is given it: with only the presets
// the piano plays. FluidSynth keeps every zone of every preset it loads,
// megabytes for a full General MIDI set, though a piano plays one or two of its
// presets at a time; the sample data stays where it is and is read as
// before, when a preset is chosen.
//
// A subset is a file of its own to FluidSynth: the SoundFont's own bytes up
// to its preset data, then preset data that holds only the presets asked for
// and the instruments they use, under a name that only the loader from
// InstallSoundFontSubsets() opens.

#include <QString>

#include <fluidsynth.h>

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

struct FluidApi;

class SoundFontSubsets
{
public:
    using Preset = std::pair<int, int>; // bank, program

    // Reads the SoundFont's layout and its preset data. Returns false (with
    // the reason) when the file is not a SoundFont this can take apart; the
    // whole file is then loaded as it is.
    bool open(const QString &path, QString &error);

    // Whether the SoundFont has the preset.
    bool has(const Preset &preset) const;

    // Registers a subset with those of `presets` the SoundFont has (at least
    // one is needed), and of their zones those that sound notes from
    // `lowest` to `highest`, and returns the name to load it by, or an empty
    // name.
    std::string make(const std::set<Preset> &presets, int lowest = 0, int highest = 127);
    // Forgets a subset once FluidSynth has let it go.
    static void release(const std::string &name);

    // Makes `loader` open subsets (and any other file as it is).
    static void installCallbacks(const FluidApi &fluid, fluid_sfloader_t *loader);

    struct Layout;

private:
    std::shared_ptr<const Layout> m_layout;
};
