#include "midi/modmidi.h"

#include "app/kit/globals.h"
#include "midi/midisink.h"
#include "midi/rtmidiports.h"
#include "midi/synthoutput.h"
#include "settings/settingstable.h"

#include <limits>
#include <map>
#include <optional>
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
QString s_soundFontOverride;

// The note-offs owed for each key's presses on the open output, latest last.
// A release ends what its press started even when the channel or the base
// key changed in between, and a close ends every note still sounding.
std::map<std::int16_t, std::vector<std::uint32_t>> s_sounding;

std::shared_ptr<MidiPortSource> portSource()
{
    if (!s_portSource)
        s_portSource = std::make_shared<RtMidiPortSource>();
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

std::int32_t openDevice(std::int32_t deviceId)
{
    std::int32_t rc = kMidiErrError;
    std::unique_ptr<MidiSink> sink;
    if (deviceId == MIDI_MAPPER) {
        SynthOutput::Options options;
        options.audio = s_synthAudio;
        options.soundFont = s_soundFontOverride;
        sink = SynthOutput::open(options, rc);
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

void runOpenSequence()
{
    // By the open output's own handle, so that one whose handle the program
    // lost is still ended properly before the next.
    if (s_open.sink)
        CloseMidiHandle(s_open.handle);
    MidiOutHandle = 0;
    MidiResult = openDevice(MidiDeviceId);
    if (MidiResult != kMidiOk && ShowErrorBox)
        ShowErrorBox(MidiOpenErrorText(MidiResult), kProgramTitle, BoxReturn::AfterOk);
}

} // namespace

void StartNote(std::int16_t key)
{
    if (key == -1)
        return;
    const std::int64_t note = std::int64_t{BaseKey} + key + 48;
    LastMidiMessage = pack(144 + std::int64_t{MidiChannel}, note, NoteVelocity);
    const bool valid = isChannel(MidiChannel) && isDataByte(note) && isDataByte(NoteVelocity);
    MidiSink *out = outputFor(MidiOutHandle);
    sendIfValid(out, valid, LastMidiMessage);
    if (out && valid)
        s_sounding[key].push_back(pack(128 + std::int64_t{MidiChannel}, note, 0));
}

void StopNote(std::int16_t key)
{
    if (key == -1)
        return;
    MidiSink *out = outputFor(MidiOutHandle);
    const auto owed = s_sounding.find(key);
    if (owed != s_sounding.end()) {
        LastMidiMessage = owed->second.back();
        owed->second.pop_back();
        if (owed->second.empty())
            s_sounding.erase(owed);
        sendIfValid(out, true, LastMidiMessage);
        return;
    }
    const std::int64_t note = std::int64_t{BaseKey} + key + 48;
    LastMidiMessage = pack(128 + std::int64_t{MidiChannel}, note, 0);
    sendIfValid(out, isChannel(MidiChannel) && isDataByte(note), LastMidiMessage);
}

void SelectInstrument(std::int16_t channel, std::int16_t program)
{
    MidiSink *out = outputFor(MidiOutHandle);
    const bool valid = isChannel(channel);
    sendIfValid(out, valid, pack(176 + std::int64_t{channel}, 0, 0));
    sendIfValid(out, valid, pack(176 + std::int64_t{channel}, 32, 0));
    sendIfValid(out, valid && isDataByte(program), pack(192 + std::int64_t{channel}, program, 0));
}

int SavedMidiDevicePosition()
{
    const int position = ReadSetting(Setting::MidiDeviceIndex);
    const std::optional<QString> name = ReadSavedSetting(Setting::MidiDeviceName);
    if (!name || (position == 0 && *name == QLatin1String(kMidiMapperName)))
        return position;
    // The list as the Instrument dialog shows it (and saved its text from).
    QStringList list{QLatin1String(kMidiMapperName)};
    const QStringList ports = MidiOutputNames();
    for (int i = 0; i < ports.size(); ++i)
        list << (ports[i].trimmed().isEmpty() ? QStringLiteral("MIDI Out %1").arg(i + 1) : ports[i]);
    if (position < list.size() && list[position] == *name)
        return position;
    const qsizetype named = list.indexOf(*name);
    return named >= 0 ? static_cast<int>(named) : position;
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
    for (const auto &[key, noteOffs] : s_sounding) {
        for (auto it = noteOffs.rbegin(); it != noteOffs.rend(); ++it)
            out->send(*it);
    }
    s_sounding.clear();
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
    return dynamic_cast<SynthOutput *>(outputFor(MidiOutHandle));
}
