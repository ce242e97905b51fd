#include "midi/synthoutput.h"

#include "audio/desktopaudio.h"
#include "audio/synthtap.h"
#include "midi/modmidi.h"

#include <fluidsynth.h>

#include <pthread.h>
#include <sched.h>

#include <QFileInfo>
#include <QStringList>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <vector>

namespace {

// FluidSynth renders in blocks of 64 frames, so periods of 64 cost nothing
// extra. Three of them at 48 kHz hold 4 ms of audio: short enough that a
// key sounds at once, long enough for a desktop sound server to keep fed.
constexpr unsigned int kBufferFrames = 64;
constexpr unsigned int kBufferCount = 3;

struct SettingsDeleter
{
    void operator()(fluid_settings_t *settings) const { delete_fluid_settings(settings); }
};
struct SynthDeleter
{
    void operator()(fluid_synth_t *synth) const { delete_fluid_synth(synth); }
};

// Real-time scheduling keeps a short buffer fed while the desktop is busy.
// Without the right to it (no rtprio limit) the thread stays as it was.
// RtAudio could ask for it too, but then reports on stderr either way.
void raiseToRealTime()
{
    sched_param parameters{};
    parameters.sched_priority = 5;
    pthread_setschedparam(pthread_self(), SCHED_RR, &parameters);
}

// FluidSynth warns on stderr about things a player cannot act on (a drum
// preset missing from a SoundFont, a sample loaded late); errors still show.
void quietFluidSynth()
{
    static std::once_flag once;
    std::call_once(once, [] {
        fluid_set_log_function(FLUID_WARN, nullptr, nullptr);
        fluid_set_log_function(FLUID_INFO, nullptr, nullptr);
        fluid_set_log_function(FLUID_DBG, nullptr, nullptr);
    });
}

QString apiName(RtAudio::Api api)
{
    switch (api) {
    case RtAudio::LINUX_PULSE:
        return QStringLiteral("pulse");
    case RtAudio::LINUX_ALSA:
        return QStringLiteral("alsa");
    case RtAudio::UNIX_JACK:
        return QStringLiteral("jack");
    default:
        return QStringLiteral("other");
    }
}

} // namespace

struct SynthOutput::Impl
{
    std::unique_ptr<fluid_settings_t, SettingsDeleter> settings;
    std::unique_ptr<fluid_synth_t, SynthDeleter> synth;
    std::unique_ptr<RtAudio> audio;
    QString soundFont;
    QString api;
    unsigned int rate = 0;
    bool tap = true;
    unsigned int frames = 0;
    unsigned int buffers = 0;
    unsigned long latencyFrames = 0;
    std::atomic<long> underruns{0};
    // Sound servers reached through PulseAudio's simple API report no
    // underflow: a gap shows as the audio rendered falling behind the clock.
    bool started = false;
    std::chrono::steady_clock::time_point startTime;
    std::uint64_t framesRendered = 0;
    double earliest = 0.0; // the furthest the audio got ahead of the clock
    double counted = 0.0;  // gap already counted

    // The stream is started only once the SoundFont is loaded and closed
    // before the synthesizer goes, so the synthesizer is whole here.
    void render(float *left, float *right, int count)
    {
        fluid_synth_write_float(synth.get(), count, left, 0, 1, right, 0, 1);
        if (tap)
            FeedSynthTap(left, right, static_cast<std::size_t>(count), rate);
    }

    static int callback(void *output, void *, unsigned int count, double, RtAudioStreamStatus status, void *user)
    {
        auto *self = static_cast<Impl *>(user);
        self->watchForGaps(count, status);
        auto *samples = static_cast<float *>(output);
        self->render(samples, samples + count, static_cast<int>(count));
        return 0;
    }

    void watchForGaps(unsigned int count, RtAudioStreamStatus status)
    {
        const auto now = std::chrono::steady_clock::now();
        if (!started) {
            raiseToRealTime();
            started = true;
            startTime = now;
        }
        const double lag = std::chrono::duration<double>(now - startTime).count()
            - static_cast<double>(framesRendered) / rate;
        const double period = static_cast<double>(count) / rate;
        earliest = std::min(earliest, lag);
        if (status & RTAUDIO_OUTPUT_UNDERFLOW) {
            underruns.fetch_add(1, std::memory_order_relaxed);
        } else if (lag - earliest > counted + period) {
            underruns.fetch_add(1, std::memory_order_relaxed);
            counted = lag - earliest;
        }
        framesRendered += count;
    }

    // Opens (does not start) a stereo float stream on the desktop's default
    // output, at the device's own rate.
    bool openStream()
    {
        DesktopStreamRequest request;
        request.use = AudioStreamUse::Synth;
        request.channels = 2;
        request.format = RTAUDIO_FLOAT32;
        request.bufferFrames = kBufferFrames;
        request.numberOfBuffers = kBufferCount;
        request.flags = RTAUDIO_NONINTERLEAVED;
        request.streamName = "Ondavel";
        request.callback = &Impl::callback;
        request.user = this;
        DesktopStream stream = OpenDesktopStream(request);
        if (!stream.audio)
            return false;
        audio = std::move(stream.audio);
        api = apiName(stream.api);
        rate = stream.sampleRate;
        frames = stream.bufferFrames;
        buffers = stream.numberOfBuffers ? stream.numberOfBuffers : kBufferCount;
        // ALSA and JACK know what their device buffers; PulseAudio's simple
        // API holds what was asked for.
        latencyFrames = audio->getStreamLatency() > 0 ? static_cast<unsigned long>(audio->getStreamLatency())
                                                      : static_cast<unsigned long>(frames) * buffers;
        return true;
    }

    void closeStream()
    {
        // Dropped, not drained: draining waits on the sound server, which
        // can take long on a busy desktop, and the notes were ended anyway.
        CloseDesktopStream(audio, StreamEnd::Drop);
    }
};

SynthOutput::SynthOutput() : d(std::make_unique<Impl>()) {}

SynthOutput::~SynthOutput()
{
    // The stream's thread renders from the synthesizer: stop it first, then
    // the synthesizer (which unloads its SoundFont), then its settings.
    d->closeStream();
    d->synth.reset();
    d->settings.reset();
}

namespace {

// The General MIDI SoundFonts looked for, best first.
QStringList SoundFontCandidates()
{
    return {QStringLiteral("/usr/share/sounds/sf2/default-GM.sf2"),
            QStringLiteral("/usr/share/sounds/sf2/FluidR3_GM.sf2"),
            QStringLiteral("/usr/share/sounds/sf2/TimGM6mb.sf2"),
            QStringLiteral("/usr/share/sounds/sf3/default-GM.sf3")};
}

} // namespace

QString FindSoundFont()
{
    for (const QString &path : SoundFontCandidates()) {
        if (QFileInfo(path).isFile())
            return path;
    }
    return {};
}

std::unique_ptr<SynthOutput> SynthOutput::open(const Options &options, std::int32_t &rc)
{
    quietFluidSynth();
    const QString soundFont = options.soundFont.isEmpty() ? FindSoundFont() : options.soundFont;
    if (soundFont.isEmpty() || !QFileInfo(soundFont).isFile()) {
        rc = kMidiErrNoDevice;
        return nullptr;
    }

    std::unique_ptr<SynthOutput> self(new SynthOutput);
    Impl &d = *self->d;
    d.soundFont = soundFont;
    d.tap = options.tap;
    if (options.audio) {
        if (!d.openStream()) {
            rc = kMidiErrNoDriver;
            return nullptr;
        }
    } else {
        d.rate = options.sampleRate;
    }

    d.settings.reset(new_fluid_settings());
    if (!d.settings) {
        rc = kMidiErrNoMem;
        return nullptr;
    }
    fluid_settings_setnum(d.settings.get(), "synth.sample-rate", d.rate);
    // Only the samples of the presets selected on a channel are read: the
    // full General MIDI set is well over 100 MB and would hold up start-up.
    fluid_settings_setint(d.settings.get(), "synth.dynamic-sample-loading", options.dynamicSamples ? 1 : 0);
    d.synth.reset(new_fluid_synth(d.settings.get()));
    if (!d.synth) {
        rc = kMidiErrNoMem;
        return nullptr;
    }
    if (fluid_synth_sfload(d.synth.get(), soundFont.toLocal8Bit().constData(), 1) == FLUID_FAILED) {
        rc = kMidiErrNoDevice;
        return nullptr;
    }

    if (d.audio && !StartDesktopStream(*d.audio, AudioStreamUse::Synth).isEmpty()) {
        rc = kMidiErrNoDriver;
        return nullptr;
    }
    rc = kMidiOk;
    return self;
}

void SynthOutput::send(std::uint32_t message)
{
    // The synthesizer takes what a port would be sent, no more and no less.
    const std::vector<unsigned char> bytes = MidiMessageBytes(message);
    if (bytes.empty())
        return;
    const int status = bytes[0];
    const int data1 = bytes[1];
    const int data2 = bytes.size() > 2 ? bytes[2] : 0;
    fluid_synth_t *synth = d->synth.get();
    const int channel = status & 0x0F;
    switch (status & 0xF0) {
    case 0x80:
        fluid_synth_noteoff(synth, channel, data1);
        break;
    case 0x90:
        // Velocity 0 is a note-off to FluidSynth, as MIDI has it.
        fluid_synth_noteon(synth, channel, data1, data2);
        break;
    case 0xA0:
        fluid_synth_key_pressure(synth, channel, data1, data2);
        break;
    case 0xB0:
        fluid_synth_cc(synth, channel, data1, data2);
        break;
    case 0xC0:
        fluid_synth_program_change(synth, channel, data1);
        break;
    case 0xD0:
        fluid_synth_channel_pressure(synth, channel, data1);
        break;
    case 0xE0:
        fluid_synth_pitch_bend(synth, channel, data1 | (data2 << 7));
        break;
    }
}

void SynthOutput::render(float *left, float *right, int frames)
{
    if (frames > 0)
        d->render(left, right, frames);
}

bool SynthOutput::hasAudioStream() const { return d->audio != nullptr; }
QString SynthOutput::audioApi() const { return d->api; }
unsigned int SynthOutput::sampleRate() const { return d->rate; }
unsigned int SynthOutput::bufferFrames() const { return d->frames; }
unsigned int SynthOutput::bufferCount() const { return d->buffers; }
long SynthOutput::underruns() const { return d->underruns.load(std::memory_order_relaxed); }
QString SynthOutput::soundFontPath() const { return d->soundFont; }

double SynthOutput::outputLatencyMs() const
{
    if (!d->audio || d->rate == 0)
        return 0.0;
    return 1000.0 * static_cast<double>(d->latencyFrames) / d->rate;
}
