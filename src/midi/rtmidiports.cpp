#include "midi/rtmidiports.h"

#include "audio/jackserver.h"
#include "midi/modmidi.h"
#include "app/kit/soundmodule.h"

#include <rtmidi/RtMidi.h>

#include <unistd.h>

#include <algorithm>
#include <type_traits>

namespace {

const char *const kClientName = kMidiClientName;

// RtMidi reports through a callback once one is installed, instead of
// printing and throwing. Warnings (a failed send, a name that could not be
// read) are dropped; anything worse marks the object as failed.
struct RtMidiErrors
{
    bool failed = false;
};

void collectRtMidiError(RtMidiError::Type type, const std::string &, void *user)
{
    if (type == RtMidiError::WARNING || type == RtMidiError::DEBUG_WARNING)
        return;
    static_cast<RtMidiErrors *>(user)->failed = true;
}

bool compiledIn(RtMidi::Api api)
{
    std::vector<RtMidi::Api> apis;
    RtMidi::getCompiledApi(apis);
    return std::find(apis.begin(), apis.end(), api) != apis.end();
}

// RtMidi reports a sequencer or server it cannot reach from inside its
// constructor, before any error callback can be installed, by writing to
// stderr (and throwing, for ALSA). So it is only asked about what is there.
std::vector<RtMidi::Api> reachableApis()
{
    std::vector<RtMidi::Api> apis;
    if (compiledIn(RtMidi::LINUX_ALSA) && ::access("/dev/snd/seq", R_OK | W_OK) == 0)
        apis.push_back(RtMidi::LINUX_ALSA);
    if (compiledIn(RtMidi::UNIX_JACK) && JackServerAnswers())
        apis.push_back(RtMidi::UNIX_JACK);
    return apis;
}

std::unique_ptr<RtMidiOut> makeOutput(RtMidi::Api api, RtMidiErrors *errors)
{
    try {
        auto out = std::make_unique<RtMidiOut>(api, kClientName);
        out->setErrorCallback(&collectRtMidiError, errors);
        return out;
    } catch (const RtMidiError &) {
        return nullptr;
    }
}

class RtMidiSink final : public MidiSink
{
public:
    ~RtMidiSink() override
    {
        if (!m_out)
            return;
        try {
            m_out->closePort();
        } catch (const RtMidiError &) {
        }
    }

    bool create(RtMidi::Api api)
    {
        m_out = makeOutput(api, &m_errors);
        return m_out && !m_errors.failed;
    }

    unsigned int portCount()
    {
        try {
            return m_out->getPortCount();
        } catch (const RtMidiError &) {
            return 0;
        }
    }

    bool openPort(unsigned int port)
    {
        try {
            m_out->openPort(port, kClientName);
        } catch (const RtMidiError &) {
            return false;
        }
        return !m_errors.failed && m_out->isPortOpen();
    }

    void send(std::uint32_t message) override
    {
        const auto bytes = MidiMessageBytes(message);
        if (bytes.empty())
            return;
        try {
            m_out->sendMessage(bytes.data(), bytes.size());
        } catch (const RtMidiError &) {
        }
    }

private:
    // Declared before m_out: RtMidi holds its address until m_out is gone.
    RtMidiErrors m_errors;
    std::unique_ptr<RtMidiOut> m_out;
};

class RtMidiPortSource final : public MidiPortSource
{
public:
    QStringList portNames() override;
    std::unique_ptr<MidiSink> open(std::int32_t deviceNumber, std::int32_t &rc) override;
};

QStringList RtMidiPortSource::portNames()
{
    QStringList names;
    for (RtMidi::Api api : reachableApis()) {
        RtMidiErrors errors;
        auto out = makeOutput(api, &errors);
        if (!out)
            continue;
        try {
            const unsigned int count = out->getPortCount();
            for (unsigned int i = 0; i < count; ++i)
                names << QString::fromStdString(out->getPortName(i));
        } catch (const RtMidiError &) {
        }
    }
    return names;
}

std::unique_ptr<MidiSink> RtMidiPortSource::open(std::int32_t deviceNumber, std::int32_t &rc)
{
    rc = kMidiErrBadDeviceId;
    if (deviceNumber < 0)
        return nullptr;
    unsigned int remaining = static_cast<unsigned int>(deviceNumber);
    for (RtMidi::Api api : reachableApis()) {
        auto sink = std::make_unique<RtMidiSink>();
        if (!sink->create(api))
            continue;
        const unsigned int count = sink->portCount();
        if (remaining >= count) {
            remaining -= count;
            continue;
        }
        if (!sink->openPort(remaining)) {
            rc = kMidiErrError;
            return nullptr;
        }
        rc = kMidiOk;
        return sink;
    }
    return nullptr;
}

} // namespace

ONDAVEL_SOUND_EXPORT std::unique_ptr<MidiPortSource> ondavel_sound_make_midi_ports()
{
    return std::make_unique<RtMidiPortSource>();
}
static_assert(std::is_same_v<decltype(ondavel_sound_make_midi_ports), MakeMidiPortsFunction>);
