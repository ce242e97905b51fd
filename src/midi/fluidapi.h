#pragma once

// FluidSynth, loaded the first time a synthesizer is made rather than linked:
// the library and the thirty-odd it brings with it (SDL, Wayland, GLib's
// objects, readline, ...) would otherwise be loaded and relocated before the
// piano's window shows, and the synthesizer is only made after its first
// frame. Its header still gives the types; every call goes through here.

#include <fluidsynth.h>

#include <string>

// Every function of FluidSynth the piano calls.
#define ONDAVEL_FLUID_FUNCTIONS(F)                                                                                     \
    F(fluid_set_log_function)                                                                                          \
    F(new_fluid_settings)                                                                                              \
    F(delete_fluid_settings)                                                                                           \
    F(fluid_settings_setnum)                                                                                           \
    F(fluid_settings_setint)                                                                                           \
    F(new_fluid_synth)                                                                                                 \
    F(delete_fluid_synth)                                                                                              \
    F(new_fluid_defsfloader)                                                                                           \
    F(fluid_sfloader_set_callbacks)                                                                                    \
    F(fluid_synth_add_sfloader)                                                                                        \
    F(fluid_synth_sfload)                                                                                              \
    F(fluid_synth_sfunload)                                                                                            \
    F(fluid_synth_write_float)                                                                                         \
    F(fluid_synth_get_active_voice_count)                                                                              \
    F(fluid_synth_all_sounds_off)                                                                                      \
    F(fluid_synth_noteon)                                                                                              \
    F(fluid_synth_noteoff)                                                                                             \
    F(fluid_synth_key_pressure)                                                                                        \
    F(fluid_synth_cc)                                                                                                  \
    F(fluid_synth_program_change)                                                                                      \
    F(fluid_synth_channel_pressure)                                                                                    \
    F(fluid_synth_pitch_bend)

struct FluidApi
{
#define ONDAVEL_FLUID_MEMBER(name) decltype(&::name) name = nullptr;
    ONDAVEL_FLUID_FUNCTIONS(ONDAVEL_FLUID_MEMBER)
#undef ONDAVEL_FLUID_MEMBER
};

// FluidSynth's functions, the library loaded on the first call (from any
// thread) and kept to the end of the process. Null when it cannot be loaded
// or lacks one of them: then no synthesizer can be made.
const FluidApi *Fluid();

// Tests only: the library to load in place of FluidSynth's own (a name that
// does not exist stands for a system without it); empty for FluidSynth's.
// Synthesizers already made keep the library they were made with.
void SetFluidLibraryOverride(const std::string &name);
