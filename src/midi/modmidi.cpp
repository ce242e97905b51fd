#include "midi/modmidi.h"

#include "app/kit/globals.h"
#include "app/kit/keyboardport.h"
#include "midi/midisink.h"
#include "midi/rtmidiports.h"
#include "midi/synthoutput.h"
#include "settings/settingstable.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <limits>
#include <map>
#include <optional>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// The built-in synthesizer's entry, first in the list of outputs.
constexpr char kMidiMapperName[] = "MIDI Mapper";

// The one open output, known to the rest of the program by its handle.
struct OpenOutput
{
    std::int32_t handle = 0;
    std::unique_ptr<MidiSink> sink;
};

OpenOutput s_open;

std::int32_t s_lastHandle = 0;
std::shared_ptr<MidiPortSource> s_portSource;
bool s_synthAudio = true;
bool s_synthInBackground = false;
QString s_soundFontOverride;

// The note-offs owed for each key's presses on the open output, latest last.
// A release ends what its press started even when the channel or the base
// key changed in between, and a close ends every note still sounding.
std::map<std::int16_t, std::vector<std::uint32_t>> s_sounding;
// The same for notes played by number, beyond the keys.
std::map<int, std::vector<std::uint32_t>> s_soundingByNote;
// The channel the sustain pedal went down on, or -1 while it is up.
int s_sustainChannel = -1;

template<typename Key>
void owe(std::map<Key, std::vector<std::uint32_t>> &owed, Key key, std::uint32_t noteOff)
{
    owed[key].push_back(noteOff);
}

// Takes the latest note-off owed for key; false when none is owed.
template<typename Key>
bool takeOwed(std::map<Key, std::vector<std::uint32_t>> &owed, Key key, std::uint32_t &noteOff)
{
    const auto it = owed.find(key);
    if (it == owed.end())
        return false;
    noteOff = it->second.back();
    it->second.pop_back();
    if (it->second.empty())
        owed.erase(it);
    return true;
}

template<typename Key>
void sendAllOwed(MidiSink *out, std::map<Key, std::vector<std::uint32_t>> &owed)
{
    for (const auto &[key, noteOffs] : owed) {
        for (auto it = noteOffs.rbegin(); it != noteOffs.rend(); ++it)
            out->send(*it);
    }
    owed.clear();
}

std::shared_ptr<MidiPortSource> portSource()
{
    if (!s_portSource)
        s_portSource = MakeRtMidiPortSource();
    return s_portSource;
}

MidiSink *outputFor(std::int32_t handle)
{
    return handle != 0 && handle == s_open.handle ? s_open.sink.get() : nullptr;
}

std::uint32_t pack(std::int64_t status, std::int64_t data1, std::int64_t data2)
{
    return static_cast<std::uint32_t>(status + data1 * 256 + data2 * 65536);
}

bool isDataByte(std::int64_t value) { return value >= 0 && value <= 127; }
bool isChannel(std::int64_t value) { return value >= 0 && value <= 15; }

// Values out of range come only from hand-edited settings. A message built
// from them would not be the one meant (a channel of 16 makes a key-pressure
// status, a note above 127 spills into the next byte), so it is not sent.
void sendIfValid(MidiSink *out, bool valid, std::uint32_t message)
{
    if (out && valid)
        out->send(message);
}

std::int32_t nextHandle()
{
    if (s_lastHandle == std::numeric_limits<std::int32_t>::max())
        s_lastHandle = 0;
    return ++s_lastHandle;
}

void deferredOpenFailed(std::int32_t handle, std::int32_t rc);

// Whether an open in the background may go ahead: not before the window's
// first frame, whose painting it would otherwise slow down on a busy machine.
std::mutex s_startMutex;
std::condition_variable s_startAllowed;
bool s_mayStart = false;
// Should nothing ever say so (no window), the open goes ahead after this.
constexpr auto kStartAnyway = std::chrono::seconds(1);

// Returns false when the open is no longer wanted.
bool waitForLeaveToStart(const std::atomic<bool> &cancelled)
{
    std::unique_lock lock(s_startMutex);
    s_startAllowed.wait_for(lock, kStartAnyway, [&] { return s_mayStart || cancelled.load(); });
    return !cancelled.load();
}

// The built-in synthesizer opened on a thread of its own, so that the window
// is shown without waiting for the sound system and the SoundFont. What is
// sent meanwhile waits, and is played in order the moment the synthesizer is
// there: a key pressed early sounds as soon as it can.
class DeferredSynth final : public MidiSink
{
public:
    DeferredSynth(const SynthOutput::Options &options, std::int32_t handle)
        : m_state(std::make_shared<State>())
    {
        m_thread = std::thread([state = m_state, options, handle] {
            if (!waitForLeaveToStart(state->cancelled))
                return;
            std::int32_t rc = kMidiErrError;
            std::unique_ptr<SynthOutput> synth = SynthOutput::open(options, rc);
            {
                const std::lock_guard lock(state->mutex);
                if (synth) {
                    for (std::uint32_t message : state->waiting)
                        synth->send(message);
                    state->synth = std::move(synth);
                    state->ready.store(state->synth.get(), std::memory_order_release);
                }
                state->waiting.clear();
                state->done = true;
            }
            if (rc != kMidiOk && QCoreApplication::instance())
                QMetaObject::invokeMethod(
                    QCoreApplication::instance(), [handle, rc] { deferredOpenFailed(handle, rc); },
                    Qt::QueuedConnection);
        });
    }

    // Waits for an open still under way (one still waiting for the first
    // frame is not made); the synthesizer goes with the state.
    ~DeferredSynth() override
    {
        {
            const std::lock_guard lock(s_startMutex);
            m_state->cancelled.store(true);
        }
        s_startAllowed.notify_all();
        m_thread.join();
    }

    void send(std::uint32_t message) override
    {
        if (SynthOutput *synth = m_state->ready.load(std::memory_order_acquire)) {
            synth->send(message);
            return;
        }
        const std::lock_guard lock(m_state->mutex);
        if (m_state->synth)
            m_state->synth->send(message);
        else if (!m_state->done)
            m_state->waiting.push_back(message);
    }

    SynthOutput *synth() const { return m_state->ready.load(std::memory_order_acquire); }

private:
    struct State
    {
        std::mutex mutex;
        std::vector<std::uint32_t> waiting;
        std::unique_ptr<SynthOutput> synth;
        std::atomic<SynthOutput *> ready{nullptr};
        std::atomic<bool> cancelled{false};
        bool done = false;
    };
    std::shared_ptr<State> m_state;
    std::thread m_thread;
};

// The built-in synthesizer as the keys play it: the notes of the 41 keys
// from every base key the settings allow.
SynthOutput::Options synthOptions()
{
    SynthOutput::Options options;
    options.audio = s_synthAudio;
    options.soundFont = s_soundFontOverride;
    options.lowestNote = kLowestKeyNote + Setting::BaseKey.lo;
    options.highestNote = kLowestKeyNote + Setting::BaseKey.hi + kPianoKeyCount - 1;
    return options;
}

std::int32_t openDevice(std::int32_t deviceId)
{
    if (deviceId == MIDI_MAPPER && s_synthInBackground) {
        const SynthOutput::Options options = synthOptions();
        s_open.handle = nextHandle();
        s_open.sink = std::make_unique<DeferredSynth>(options, s_open.handle);
        MidiOutHandle = s_open.handle;
        return kMidiOk;
    }
    std::int32_t rc = kMidiErrError;
    std::unique_ptr<MidiSink> sink;
    if (deviceId == MIDI_MAPPER) {
        sink = SynthOutput::open(synthOptions(), rc);
    } else if (deviceId < 0) {
        rc = kMidiErrBadDeviceId;
    } else {
        sink = portSource()->open(deviceId, rc);
    }
    if (!sink)
        return rc != kMidiOk ? rc : kMidiErrError;
    s_open.handle = nextHandle();
    s_open.sink = std::move(sink);
    MidiOutHandle = s_open.handle;
    return kMidiOk;
}

void tellOpenFailed()
{
    if (ShowErrorBox)
        ShowErrorBox(MidiOpenErrorText(MidiResult), kProgramTitle, BoxReturn::AfterOk);
}

// An open that failed on its own thread fails as an open at once would have:
// no output, the result kept, the box shown.
void deferredOpenFailed(std::int32_t handle, std::int32_t rc)
{
    if (handle == 0 || handle != s_open.handle)
        return;
    // Closed as any output is, so that no held note or pedal outlives it
    // (what it is sent now, the failed synthesizer drops).
    CloseMidiHandle(handle);
    MidiOutHandle = 0;
    MidiResult = rc;
    tellOpenFailed();
}

void runOpenSequence()
{
    // By the open output's own handle, so that one whose handle the program
    // lost is still ended properly before the next.
    if (s_open.sink)
        CloseMidiHandle(s_open.handle);
    MidiOutHandle = 0;
    MidiResult = openDevice(MidiDeviceId);
    if (MidiResult != kMidiOk)
        tellOpenFailed();
}

} // namespace

void StartNote(std::int16_t key)
{
    StartNoteAtVelocity(key, NoteVelocity);
}

void StartNoteAtVelocity(std::int16_t key, std::int16_t velocity)
{
    if (key == -1)
        return;
    const std::int64_t note = std::int64_t{BaseKey} + key + kLowestKeyNote;
    LastMidiMessage = pack(144 + std::int64_t{MidiChannel}, note, velocity);
    const bool valid = isChannel(MidiChannel) && isDataByte(note) && isDataByte(velocity);
    MidiSink *out = outputFor(MidiOutHandle);
    sendIfValid(out, valid, LastMidiMessage);
    if (out && valid)
        owe(s_sounding, key, pack(128 + std::int64_t{MidiChannel}, note, 0));
}

void StopNote(std::int16_t key)
{
    if (key == -1)
        return;
    MidiSink *out = outputFor(MidiOutHandle);
    if (takeOwed(s_sounding, key, LastMidiMessage)) {
        sendIfValid(out, true, LastMidiMessage);
        return;
    }
    const std::int64_t note = std::int64_t{BaseKey} + key + kLowestKeyNote;
    LastMidiMessage = pack(128 + std::int64_t{MidiChannel}, note, 0);
    sendIfValid(out, isChannel(MidiChannel) && isDataByte(note), LastMidiMessage);
}

void StartMidiNote(int note, int velocity)
{
    MidiSink *out = outputFor(MidiOutHandle);
    if (!out || !isChannel(MidiChannel) || !isDataByte(note) || !isDataByte(velocity))
        return;
    out->send(pack(144 + std::int64_t{MidiChannel}, note, velocity));
    owe(s_soundingByNote, note, pack(128 + std::int64_t{MidiChannel}, note, 0));
}

void StopMidiNote(int note)
{
    std::uint32_t noteOff = 0;
    MidiSink *out = outputFor(MidiOutHandle);
    if (takeOwed(s_soundingByNote, note, noteOff) && out)
        out->send(noteOff);
}

void SendControlChange(int controller, int value)
{
    sendIfValid(outputFor(MidiOutHandle), isChannel(MidiChannel) && isDataByte(controller) && isDataByte(value),
                pack(176 + std::int64_t{MidiChannel}, controller, value));
}

void SendPitchBend(int value)
{
    const bool valid = isChannel(MidiChannel) && value >= 0 && value <= 16383;
    sendIfValid(outputFor(MidiOutHandle), valid, pack(224 + std::int64_t{MidiChannel}, value & 127, value >> 7));
}

void SendPressure(int status, int data1, int data2)
{
    const bool kind = status == 0xA0 || status == 0xD0;
    // Channel pressure has one data byte; the packed message's third is 0.
    const int second = status == 0xD0 ? 0 : data2;
    const bool valid = kind && isChannel(MidiChannel) && isDataByte(data1) && isDataByte(second);
    sendIfValid(outputFor(MidiOutHandle), valid, pack(status + std::int64_t{MidiChannel}, data1, second));
}

void SetSustain(bool down)
{
    MidiSink *out = outputFor(MidiOutHandle);
    if (down) {
        if (s_sustainChannel >= 0 || !isChannel(MidiChannel))
            return;
        s_sustainChannel = MidiChannel;
        sendIfValid(out, true, pack(176 + std::int64_t{s_sustainChannel}, 64, 127));
        return;
    }
    if (s_sustainChannel < 0)
        return;
    sendIfValid(out, true, pack(176 + std::int64_t{s_sustainChannel}, 64, 0));
    s_sustainChannel = -1;
}

bool SustainDown()
{
    return s_sustainChannel >= 0;
}

void AllNotesOff()
{
    MidiSink *out = outputFor(MidiOutHandle);
    for (int channel = 0; channel < 16 && out; ++channel) {
        out->send(pack(176 + channel, 64, 0));
        out->send(pack(176 + channel, 123, 0));
        out->send(pack(176 + channel, 120, 0));
    }
    s_sounding.clear();
    s_soundingByNote.clear();
    s_sustainChannel = -1;
}

void SelectInstrument(std::int16_t channel, std::int16_t program)
{
    MidiSink *out = outputFor(MidiOutHandle);
    const bool valid = isChannel(channel);
    sendIfValid(out, valid, pack(176 + std::int64_t{channel}, 0, 0));
    sendIfValid(out, valid, pack(176 + std::int64_t{channel}, 32, 0));
    sendIfValid(out, valid && isDataByte(program), pack(192 + std::int64_t{channel}, program, 0));
}

QStringList MidiOutputList()
{
    QStringList list{QLatin1String(kMidiMapperName)};
    const QStringList ports = MidiOutputNames();
    for (int i = 0; i < ports.size(); ++i) {
        // A port without a name still needs a line of its own to be chosen by.
        list << (ports[i].trimmed().isEmpty() ? QStringLiteral("MIDI Out %1").arg(i + 1) : ports[i]);
    }
    return list;
}

namespace {

template <class OutputList>
int savedPosition(const OutputList &outputList)
{
    const int position = ReadSetting(Setting::MidiDeviceIndex);
    const std::optional<QString> name = ReadSavedSetting(Setting::MidiDeviceName);
    if (!name || (position == 0 && *name == QLatin1String(kMidiMapperName)))
        return position;
    const QStringList list = outputList();
    if (position < list.size() && list[position] == *name)
        return position;
    const qsizetype named = list.indexOf(*name);
    return named >= 0 ? static_cast<int>(named) : position;
}

} // namespace

int SavedMidiDevicePosition()
{
    return savedPosition(MidiOutputList);
}

int SavedMidiDevicePosition(const QStringList &outputList)
{
    return savedPosition([&] { return outputList; });
}

void OpenSavedMidiDevice()
{
    // The device is one less than its list position. A position beyond the
    // devices there are stays so, so that the open fails and the user is
    // asked to choose again.
    MidiDeviceId = SavedMidiDevicePosition() - 1;
    runOpenSequence();
}

void OpenCurrentMidiDevice()
{
    runOpenSequence();
}

void CloseMidiDevice()
{
    MidiResult = CloseMidiHandle(MidiOutHandle);
    if (MidiResult == kMidiOk)
        MidiOutHandle = 0;
}

std::int32_t CloseMidiHandle(std::int32_t handle)
{
    MidiSink *out = outputFor(handle);
    if (!out)
        return kMidiErrInvalidHandle;
    sendAllOwed(out, s_sounding);
    sendAllOwed(out, s_soundingByNote);
    // A pedal held down as the output changes would hold the next output's
    // notes; the closing one is left with it up.
    if (s_sustainChannel >= 0)
        out->send(pack(176 + std::int64_t{s_sustainChannel}, 64, 0));
    s_sustainChannel = -1;
    s_open = OpenOutput{};
    return kMidiOk;
}

QStringList MidiOutputNames()
{
    return portSource()->portNames();
}

QString MidiOpenErrorText(std::int32_t rc)
{
    return QStringLiteral("Couldn't Open Current Midi Device (rc = ") + QString::number(rc) + QStringLiteral(")")
        + QStringLiteral("\r\n") + QStringLiteral("Select Another Midi Device !!!");
}

void SetMidiPortSource(std::shared_ptr<MidiPortSource> source)
{
    s_portSource = std::move(source);
}

void SetSynthAudioOutput(bool on)
{
    s_synthAudio = on;
}

void SetSoundFontOverride(const QString &path)
{
    s_soundFontOverride = path;
}

SynthOutput *OpenSynth()
{
    MidiSink *out = outputFor(MidiOutHandle);
    if (auto *deferred = dynamic_cast<DeferredSynth *>(out))
        return deferred->synth();
    return dynamic_cast<SynthOutput *>(out);
}

void SetSynthOpensInBackground(bool on)
{
    s_synthInBackground = on;
}

void LetBackgroundOpensStart()
{
    {
        const std::lock_guard lock(s_startMutex);
        s_mayStart = true;
    }
    s_startAllowed.notify_all();
}

QString CurrentSoundFont()
{
    if (const SynthOutput *synth = OpenSynth())
        return synth->soundFontPath();
    return s_soundFontOverride.isEmpty() ? FindSoundFont() : s_soundFontOverride;
}
