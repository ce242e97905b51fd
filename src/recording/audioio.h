#pragma once

// The two ends of the wave device that touch sound hardware: an input that
// captures frames and an output that plays them. The desktop's default devices
// (the sound module's, through RtAudio) serve unless a factory is set; tests
// and benchmarks set generated stand-ins, so that no sound card is needed.

#include <QString>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

struct WaveFormat
{
    int bitsPerSample = 16; // 8 or 16
    int channels = 2;       // 1 or 2
    int samplesPerSec = 44100;

    int blockAlign() const { return channels * bitsPerSample / 8; }
    int bytesPerSec() const { return samplesPerSec * blockAlign(); }
};

// Delivers interleaved signed samples: std::int8_t for 8 bits, std::int16_t
// (machine order) for 16 bits.
class CaptureSource
{
public:
    using Deliver = std::function<void(const void *frames, std::size_t count)>;
    virtual ~CaptureSource() = default;

    // Opens the input in `format`. `deliver` runs on the source's own thread,
    // never on the caller's. Returns an empty text, or what failed.
    virtual QString open(const WaveFormat &format, Deliver deliver) = 0;
    virtual QString start() = 0;
    // Synchronous: once it returns, `deliver` is not called again.
    virtual void stop() = 0;
    // What went wrong with the running input (gone, stalled); empty while it
    // is well. Called from the owner's thread while the input runs.
    virtual QString failure() const = 0;
};

class AudioOutput
{
public:
    // Fills up to `count` interleaved frames; returns how many it wrote. The
    // output plays silence for the rest.
    using Pull = std::function<std::size_t(std::int16_t *frames, std::size_t count)>;
    virtual ~AudioOutput() = default;

    virtual QString open(int channels, int samplesPerSec, Pull pull) = 0;
    virtual QString start() = 0;
    // Synchronous: once it returns, `pull` is not called again.
    virtual void stop() = 0;
    // Why the started output ended by itself (the sound server went away);
    // empty while it plays or after stop().
    virtual QString failure() const { return {}; }
};

using CaptureFactory = std::function<std::unique_ptr<CaptureSource>()>;
using OutputFactory = std::function<std::unique_ptr<AudioOutput>()>;

// An empty factory restores the desktop's default device.
void SetCaptureFactory(CaptureFactory factory);
void SetOutputFactory(OutputFactory factory);
bool HasCaptureFactory();
std::unique_ptr<CaptureSource> MakeCaptureSource();
std::unique_ptr<AudioOutput> MakeAudioOutput();

// The sound module's makers of the desktop's default input and output.
inline constexpr char kMakeDesktopCaptureSymbol[] = "ondavel_sound_make_desktop_capture";
using MakeDesktopCaptureFunction = std::unique_ptr<CaptureSource>();
inline constexpr char kMakeDesktopOutputSymbol[] = "ondavel_sound_make_desktop_output";
using MakeDesktopOutputFunction = std::unique_ptr<AudioOutput>();

// The input the sound module's maker `symbol` (of that type) makes; without
// the module, one whose open says why there is none.
std::unique_ptr<CaptureSource> MakeSoundModuleCapture(const char *symbol);
