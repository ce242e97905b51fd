#pragma once

// The sound systems' own libraries (RtAudio, RtMidi, libpulse, libjack,
// ALSA's, and what they bring: libsndfile's codecs, D-Bus, ...) sit in a
// module of their own, ondavel-sound.so, loaded the first time the program
// asks for sound rather than linked to it. Loading them held up the window's
// first frame by a tenth of the start, and nothing of them is wanted before
// that frame: the synthesizer opens behind it and the MIDI ports are looked
// for after it.
//
// Each floor that speaks to a sound system declares, beside its interface,
// the type and the name of the module's function that makes it, and asks for
// it here; the module defines it under that name.

#include <QString>

// How the module's own sources define a function it offers.
#define ONDAVEL_SOUND_EXPORT extern "C" __attribute__((visibility("default")))

// The module's version; one from another build is not loaded.
inline constexpr char kSoundModuleVersionSymbol[] = "ondavel_sound_version";
using SoundModuleVersion = const char *();

// The module's function named `symbol`, the module loaded on the first call
// (from any thread) and kept to the end of the process. Null when the module
// cannot be loaded or lacks the function, with the reason in `why`.
void *SoundModuleFunction(const char *symbol, QString *why = nullptr);

template <typename Function>
Function *SoundModule(const char *symbol, QString *why = nullptr)
{
    return reinterpret_cast<Function *>(SoundModuleFunction(symbol, why));
}

// Whether the module has been loaded (by this process, so far).
bool SoundModuleLoaded();
