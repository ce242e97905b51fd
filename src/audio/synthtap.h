#pragma once

// What the built-in synthesizer renders, offered to whoever keeps it (a
// recording of the piano itself): the synthesizer hands every block over on
// its own output thread as it renders it, before the sound server has it.
// The synthesizer and the recorder meet here, so neither knows the other.

#include <cstddef>

class SynthTap
{
public:
    virtual ~SynthTap() = default;
    // On the synthesizer's audio thread: must not block, lock or allocate.
    // Stereo, one buffer per channel, `rate` frames a second.
    virtual void rendered(const float *left, const float *right, std::size_t frames, unsigned int rate) = 0;
};

// Installs the tap (nullptr removes it). Once it returns the previous tap is
// no longer called, so its owner may let it go. At most one tap at a time.
void SetSynthTap(SynthTap *tap);

// The synthesizer, after each block: hands it to the tap, if one is set.
void FeedSynthTap(const float *left, const float *right, std::size_t frames, unsigned int rate);

// Whether a tap is installed. The synthesizer's output rests while nothing
// sounds; it does not while a tap listens, which wants every block in real
// time (a recording of the piano, silence included).
bool SynthTapInstalled();

// How the synthesizer wakes its resting output when a tap is installed;
// called from SetSynthTap. Registering again replaces it; ClearSynthTapWaker
// removes it if `user` is still the one registered.
void SetSynthTapWaker(void (*wake)(void *user), void *user);
void ClearSynthTapWaker(void *user);
