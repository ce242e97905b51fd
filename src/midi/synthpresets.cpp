#include "midi/synthpresets.h"

#include "midi/fluidapi.h"

#include <algorithm>

namespace {

// Channel 10 plays drum kits, from the percussion bank.
constexpr int kDrumChannel = 9;
constexpr int kDrumBank = 128;

} // namespace

SynthPresets::~SynthPresets()
{
    // The synthesizer, which reads the subset, is gone before this.
    if (!m_name.empty())
        SoundFontSubsets::release(m_name);
}

bool SynthPresets::load(const FluidApi &fluid, fluid_synth_t *synth, fluid_settings_t *settings, const QString &path,
                        bool whole, int lowest, int highest)
{
    m_fluid = &fluid;
    m_synth = synth;
    m_lowest = std::clamp(lowest, 0, 127);
    m_highest = std::clamp(highest, m_lowest, 127);
    QString why;
    m_subsetting = !whole && m_subsets.open(path, why);
    if (m_subsetting) {
        fluid_sfloader_t *loader = fluid.new_fluid_defsfloader(settings);
        if (loader) {
            SoundFontSubsets::installCallbacks(fluid, loader);
            fluid.fluid_synth_add_sfloader(synth, loader);
            // The General MIDI default, so that a SoundFont without it is
            // found out here and loaded whole instead.
            hold(candidates(0, 0), -1);
            if (m_fontId >= 0)
                return true;
        }
        m_subsetting = false;
    }
    // No channel takes an instrument yet: with samples loaded as presets are
    // selected, that would read the piano's and the drum kit's samples for
    // the sixteen channels before anything is played.
    m_fontId = fluid.fluid_synth_sfload(synth, path.toLocal8Bit().constData(), 0);
    return m_fontId != FLUID_FAILED;
}

std::set<SoundFontSubsets::Preset> SynthPresets::candidates(int channel, int program) const
{
    // What FluidSynth looks for, and where it falls back to when the
    // SoundFont lacks it.
    const int bank = channel == kDrumChannel ? kDrumBank : m_bank[static_cast<std::size_t>(channel)];
    std::set<SoundFontSubsets::Preset> found;
    for (const SoundFontSubsets::Preset &p :
         {SoundFontSubsets::Preset{bank, program}, {bank, 0}, {0, program}, {0, 0}}) {
        if (m_subsets.has(p))
            found.insert(p);
    }
    return found;
}

void SynthPresets::hold(const std::set<SoundFontSubsets::Preset> &presets, int changingChannel)
{
    const std::string name = m_subsets.make(presets, m_lowest, m_highest);
    if (name.empty())
        return;
    const int id = m_fluid->fluid_synth_sfload(m_synth, name.c_str(), 0);
    if (id == FLUID_FAILED) {
        SoundFontSubsets::release(name);
        return;
    }
    // Every other channel takes its instrument from the new subset; the one
    // being given another takes it next.
    for (int channel = 0; channel < 16; ++channel) {
        const int program = m_program[static_cast<std::size_t>(channel)];
        if (program >= 0 && channel != changingChannel)
            m_fluid->fluid_synth_program_change(m_synth, channel, program);
    }
    if (m_fontId >= 0) {
        m_fluid->fluid_synth_sfunload(m_synth, m_fontId, 0);
        SoundFontSubsets::release(m_name);
    }
    m_fontId = id;
    m_name = name;
    m_held = presets;
}

void SynthPresets::beforeSend(int status, int data1, int data2)
{
    const std::lock_guard lock(m_mutex);
    const int channel = status & 0x0F;
    const auto slot = static_cast<std::size_t>(channel);
    int program = -1;
    bool beyond = false; // a note beyond those held
    switch (status & 0xF0) {
    case 0xB0:
        if (data1 == 0)
            m_bank[slot] = data2;
        return;
    case 0xC0:
        program = data1;
        break;
    case 0x90:
        if (data2 == 0)
            return;
        beyond = data1 < m_lowest || data1 > m_highest;
        m_lowest = std::min(m_lowest, data1);
        m_highest = std::max(m_highest, data1);
        if (m_program[slot] >= 0) {
            // Its samples are read now.
            if (beyond && m_subsetting)
                hold(m_held, -1);
            return;
        }
        program = 0;
        break;
    default:
        return;
    }
    if (m_subsetting) {
        std::set<SoundFontSubsets::Preset> wanted = candidates(channel, program);
        bool missing = beyond;
        for (const auto &p : wanted)
            missing = missing || !m_held.count(p);
        if (missing) {
            for (int other = 0; other < 16; ++other) {
                const int used = m_program[static_cast<std::size_t>(other)];
                if (used >= 0 && other != channel)
                    wanted.merge(candidates(other, used));
            }
            hold(wanted, channel);
        }
    }
    m_program[slot] = program;
    if ((status & 0xF0) == 0x90)
        m_fluid->fluid_synth_program_change(m_synth, channel, program);
}
