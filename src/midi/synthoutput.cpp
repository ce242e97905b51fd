#include "midi/synthoutput.h"

#include "app/kit/globals.h"
#include "audio/synthstream.h"
#include "audio/synthtap.h"
#include "midi/fluidapi.h"
#include "midi/modmidi.h"
#include "midi/softlimiter.h"
#include "midi/synthpresets.h"

#include <pthread.h>
#include <sched.h>

#include <QCoreApplication>
#include <QFileInfo>
#include <QMetaObject>
#include <QStringList>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// FluidSynth renders in blocks of 64 frames, so periods of 64 cost nothing
// extra. Three of them at 48 kHz hold 4 ms of audio: short enough that a
// key sounds at once, long enough for a desktop sound server to keep fed.
constexpr unsigned int kBufferFrames = 64;
constexpr unsigned int kBufferCount = 3;

// FluidSynth's own gain (0.2) leaves one key some 20 dB below the rest of
// the desktop. At 1.0 a single key at full velocity peaks around -9 dBFS;
// chords of many keys go past full scale, and the limiter takes them.
constexpr double kSynthGain = 1.0;

constexpr int kPolyphony = 128;

struct SettingsDeleter
{
    const FluidApi *fluid = nullptr;
    void operator()(fluid_settings_t *settings) const { fluid->delete_fluid_settings(settings); }
};
struct SynthDeleter
{
    const FluidApi *fluid = nullptr;
    void operator()(fluid_synth_t *synth) const { fluid->delete_fluid_synth(synth); }
};

// Real-time scheduling keeps a short buffer fed while the desktop is busy.
// Without the right to it (no rtprio limit) the thread stays as it was.
// RtAudio could ask for it too, but then reports on stderr either way.
void raiseToRealTime()
{
    thread_local bool raised = false;
    if (raised)
        return;
    raised = true;
    sched_param parameters{};
    parameters.sched_priority = 5;
    pthread_setschedparam(pthread_self(), SCHED_RR, &parameters);
}

// FluidSynth warns on stderr about things a player cannot act on (a drum
// preset missing from a SoundFont, a sample loaded late); errors still show.
void quietFluidSynth(const FluidApi &fluid)
{
    static std::once_flag once;
    std::call_once(once, [&fluid] {
        fluid.fluid_set_log_function(FLUID_WARN, nullptr, nullptr);
        fluid.fluid_set_log_function(FLUID_INFO, nullptr, nullptr);
        fluid.fluid_set_log_function(FLUID_DBG, nullptr, nullptr);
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

// Shows the notice on the window thread, whichever thread found the loss.
void tellSoundUnavailable()
{
    QCoreApplication *app = QCoreApplication::instance();
    if (!app)
        return;
    QMetaObject::invokeMethod(
        app,
        [] {
            if (ShowErrorBox)
                ShowErrorBox(SoundUnavailableText(), kProgramTitle, BoxReturn::AtOnce);
        },
        Qt::QueuedConnection);
}

} // namespace

struct SynthOutput::Impl
{
    const FluidApi *fluid = nullptr;
    std::unique_ptr<fluid_settings_t, SettingsDeleter> settings;
    SynthPresets presets; // outlives the synthesizer, which reads its subset
    std::unique_ptr<fluid_synth_t, SynthDeleter> synth;
    SoftLimiter limiter;
    std::atomic<bool> ready{false}; // the synthesizer is whole and may render
    QString soundFont;
    unsigned int rate = 0;
    bool tap = true;
    double restAfterSeconds = 3.0;

    // The stream, swapped by the keeper while the window thread may wake
    // it; the lock is held only for a pointer's exchange or a wake.
    mutable std::mutex streamMutex;
    std::unique_ptr<SynthStream> stream;
    RtAudio::Api api = RtAudio::UNSPECIFIED; // the sound system the piano plays through

    // Watches the stream and opens it again after its server went away.
    std::thread keeper;
    std::mutex keeperMutex;
    std::condition_variable keeperWake;
    bool stopping = false;
    std::atomic<long> reopenings{0};

    // Once ready, the synthesizer outlives every stream.
    void render(float *left, float *right, int count)
    {
        fluid->fluid_synth_write_float(synth.get(), count, left, 0, 1, right, 0, 1);
        limiter.process(left, right, static_cast<std::size_t>(count));
        if (tap)
            FeedSynthTap(left, right, static_cast<std::size_t>(count), rate);
    }

    static bool renderForStream(float *left, float *right, unsigned int count, void *user)
    {
        raiseToRealTime();
        auto *self = static_cast<Impl *>(user);
        if (!self->ready.load(std::memory_order_acquire)) {
            std::fill(left, left + count, 0.0f);
            std::fill(right, right + count, 0.0f);
            return false;
        }
        self->render(left, right, static_cast<int>(count));
        return self->fluid->fluid_synth_get_active_voice_count(self->synth.get()) > 0 || SynthTapInstalled();
    }

    SynthStream::Request request(RtAudio::Api only)
    {
        SynthStream::Request r;
        r.periodFrames = kBufferFrames;
        r.periods = kBufferCount;
        // Once the synthesizer runs at a rate, every later stream takes it.
        r.sampleRate = rate;
        r.name = "Ondavel";
        r.render = &Impl::renderForStream;
        r.user = this;
        r.onlyApi = only;
        r.restAfterSeconds = restAfterSeconds;
        return r;
    }

    void keep()
    {
        bool told = false;
        std::unique_lock lock(keeperMutex);
        while (!stopping) {
            keeperWake.wait_for(lock, std::chrono::milliseconds(kRetryMs), [this] { return stopping; });
            if (stopping)
                return;
            lock.unlock();
            told = keepOnce(told);
            lock.lock();
        }
    }

    // One look at the stream: a lost one is let go (and the user told, once),
    // a missing one is tried again through the same sound system.
    bool keepOnce(bool told)
    {
        std::unique_ptr<SynthStream> gone;
        {
            const std::lock_guard lock(streamMutex);
            if (stream && stream->lost())
                gone = std::move(stream);
            else if (stream)
                return false;
        }
        if (gone) {
            gone.reset();
            if (!told)
                tellSoundUnavailable();
            told = true;
        }
        QString error;
        std::unique_ptr<SynthStream> fresh = SynthStream::open(request(api), error);
        if (!fresh)
            return told;
        // Notes pressed while there was no sound are not played late.
        fluid->fluid_synth_all_sounds_off(synth.get(), -1);
        reopenings.fetch_add(1, std::memory_order_relaxed);
        const std::lock_guard lock(streamMutex);
        stream = std::move(fresh);
        return false;
    }

    void stopKeeper()
    {
        if (!keeper.joinable())
            return;
        {
            const std::lock_guard lock(keeperMutex);
            stopping = true;
        }
        keeperWake.notify_all();
        keeper.join();
    }

    // A tap was installed: it wants every block from now on.
    static void wakeForTap(void *user)
    {
        auto *self = static_cast<Impl *>(user);
        const std::lock_guard lock(self->streamMutex);
        if (self->stream)
            self->stream->wake();
    }

    template <class Value, class Get>
    Value fromStream(Value none, Get get) const
    {
        const std::lock_guard lock(streamMutex);
        return stream ? get(*stream) : none;
    }
};

SynthOutput::SynthOutput() : d(std::make_unique<Impl>()) {}

SynthOutput::~SynthOutput()
{
    // The stream's thread renders from the synthesizer: stop it first, then
    // the synthesizer (which unloads its SoundFont), then its settings.
    ClearSynthTapWaker(d.get());
    d->stopKeeper();
    d->stream.reset();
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
    const FluidApi *fluid = Fluid();
    if (!fluid) {
        rc = kMidiErrNoMem;
        return nullptr;
    }
    quietFluidSynth(*fluid);
    const QString soundFont = options.soundFont.isEmpty() ? FindSoundFont() : options.soundFont;
    if (soundFont.isEmpty() || !QFileInfo(soundFont).isFile()) {
        rc = kMidiErrNoDevice;
        return nullptr;
    }

    std::unique_ptr<SynthOutput> self(new SynthOutput);
    Impl &d = *self->d;
    d.fluid = fluid;
    d.soundFont = soundFont;
    d.tap = options.tap;
    d.restAfterSeconds = options.restAfterSeconds;
    d.settings = {fluid->new_fluid_settings(), SettingsDeleter{fluid}};
    if (!d.settings) {
        rc = kMidiErrNoMem;
        return nullptr;
    }
    // The stream opens first, at the sound server's own rate, and the
    // synthesizer is made at that rate; until it is whole the stream plays
    // silence.
    if (options.audio) {
        QString error;
        d.stream = SynthStream::open(d.request(RtAudio::UNSPECIFIED), error);
        if (!d.stream) {
            rc = kMidiErrNoDriver;
            return nullptr;
        }
        d.rate = d.stream->sampleRate();
        d.api = d.stream->api();
    } else {
        d.rate = options.sampleRate;
    }
    d.limiter.setRate(d.rate);

    fluid->fluid_settings_setnum(d.settings.get(), "synth.sample-rate", d.rate);
    fluid->fluid_settings_setnum(d.settings.get(), "synth.gain", kSynthGain);
    // 128 voices (FluidSynth keeps 256, each with buffers of its own): ten keys of two
    // voices each with their release tails use far fewer; past that the
    // quietest voice makes room.
    fluid->fluid_settings_setint(d.settings.get(), "synth.polyphony", kPolyphony);
    // Only the samples of the presets selected on a channel are read: the
    // full General MIDI set is well over 100 MB and would hold up start-up.
    fluid->fluid_settings_setint(d.settings.get(), "synth.dynamic-sample-loading", options.dynamicSamples ? 1 : 0);
    d.synth = {fluid->new_fluid_synth(d.settings.get()), SynthDeleter{fluid}};
    if (!d.synth) {
        rc = kMidiErrNoMem;
        return nullptr;
    }
    if (!d.presets.load(*fluid, d.synth.get(), d.settings.get(), soundFont, options.wholeSoundFont, options.lowestNote,
                        options.highestNote)) {
        rc = kMidiErrNoDevice;
        return nullptr;
    }

    d.ready.store(true, std::memory_order_release);
    if (options.audio) {
        d.keeper = std::thread([&d] { d.keep(); });
        SetSynthTapWaker(&Impl::wakeForTap, &d);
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
    const FluidApi &fluid = *d->fluid;
    fluid_synth_t *synth = d->synth.get();
    const int channel = status & 0x0F;
    d->presets.beforeSend(status, data1, data2);
    switch (status & 0xF0) {
    case 0x80:
        fluid.fluid_synth_noteoff(synth, channel, data1);
        break;
    case 0x90:
        // A resting output runs again before the note reaches the synthesizer.
        if (data2 > 0) {
            const std::lock_guard lock(d->streamMutex);
            if (d->stream)
                d->stream->wake();
        }
        // Velocity 0 is a note-off to FluidSynth, as MIDI has it.
        fluid.fluid_synth_noteon(synth, channel, data1, data2);
        break;
    case 0xA0:
        fluid.fluid_synth_key_pressure(synth, channel, data1, data2);
        break;
    case 0xB0:
        fluid.fluid_synth_cc(synth, channel, data1, data2);
        break;
    case 0xC0:
        fluid.fluid_synth_program_change(synth, channel, data1);
        break;
    case 0xD0:
        fluid.fluid_synth_channel_pressure(synth, channel, data1);
        break;
    case 0xE0:
        fluid.fluid_synth_pitch_bend(synth, channel, data1 | (data2 << 7));
        break;
    }
}

void SynthOutput::render(float *left, float *right, int frames)
{
    if (frames > 0)
        d->render(left, right, frames);
}

bool SynthOutput::hasAudioStream() const
{
    return d->fromStream(false, [](const SynthStream &) { return true; });
}

bool SynthOutput::outputResting() const
{
    return d->fromStream(false, [](const SynthStream &s) { return s.resting(); });
}

QString SynthOutput::audioApi() const
{
    return d->fromStream(QString(), [](const SynthStream &s) { return apiName(s.api()); });
}

unsigned int SynthOutput::sampleRate() const { return d->rate; }

unsigned int SynthOutput::bufferFrames() const
{
    return d->fromStream(0u, [](const SynthStream &s) { return s.periodFrames(); });
}

unsigned int SynthOutput::bufferCount() const
{
    return d->fromStream(0u, [](const SynthStream &s) { return s.periods(); });
}

long SynthOutput::underruns() const
{
    return d->fromStream(0L, [](const SynthStream &s) { return s.gaps(); });
}

long SynthOutput::reopenings() const { return d->reopenings.load(std::memory_order_relaxed); }
QString SynthOutput::soundFontPath() const { return d->soundFont; }

double SynthOutput::outputLatencyMs() const
{
    return d->fromStream(0.0, [](const SynthStream &s) {
        return s.sampleRate() ? 1000.0 * static_cast<double>(s.latencyFrames()) / s.sampleRate() : 0.0;
    });
}

QString SoundUnavailableText()
{
    return QCoreApplication::translate("SynthOutput",
                                       "The sound output is unavailable: the sound server went away. "
                                       "The piano will sound again as soon as a sound server answers.");
}
