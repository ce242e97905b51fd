#pragma once

// External MIDI ports for tests: a device list the test names, whose ports
// keep every message they are sent. Installed with SetMidiPortSource, they sit
// behind the engine's own port seam, so the code under test drives the real
// engine.

#include "midi/midisink.h"
#include "app/kit/globals.h"
#include "midi/modmidi.h"

#include <QStringList>

#include <cstdint>
#include <memory>
#include <set>
#include <utility>
#include <vector>

struct SentMessage
{
    std::int32_t device;
    std::uint32_t message;
    bool operator==(const SentMessage &) const = default;
};

class RecordingPorts final : public MidiPortSource
{
public:
    // Shared with the open ports, which may outlive the source.
    struct Log
    {
        std::vector<SentMessage> sent;
        std::vector<std::int32_t> tried;  // every device number asked for, in order, opened or not
        std::vector<std::int32_t> opened; // the ones that opened
        std::vector<std::int32_t> closed;
    };

    explicit RecordingPorts(QStringList names = {QStringLiteral("Test Port")})
        : names(std::move(names))
    {
    }

    QStringList names;
    std::int32_t failWith = 0;      // non-zero: every open fails with this code
    std::set<std::int32_t> refused; // these devices fail to open with kMidiErrError
    std::shared_ptr<Log> log = std::make_shared<Log>();

    // Every message sent, to any device, in order.
    std::vector<std::uint32_t> messages() const
    {
        std::vector<std::uint32_t> all;
        for (const SentMessage &s : log->sent)
            all.push_back(s.message);
        return all;
    }

    // The messages sent to one device, in order.
    std::vector<std::uint32_t> sentTo(std::int32_t device) const
    {
        std::vector<std::uint32_t> messages;
        for (const SentMessage &s : log->sent) {
            if (s.device == device)
                messages.push_back(s.message);
        }
        return messages;
    }

    QStringList portNames() override { return names; }

    std::unique_ptr<MidiSink> open(std::int32_t deviceNumber, std::int32_t &rc) override
    {
        log->tried.push_back(deviceNumber);
        if (deviceNumber < 0 || deviceNumber >= names.size()) {
            rc = kMidiErrBadDeviceId;
            return nullptr;
        }
        if (failWith != 0) {
            rc = failWith;
            return nullptr;
        }
        if (refused.count(deviceNumber)) {
            rc = kMidiErrError;
            return nullptr;
        }
        rc = kMidiOk;
        log->opened.push_back(deviceNumber);
        return std::make_unique<Port>(deviceNumber, log);
    }

private:
    class Port final : public MidiSink
    {
    public:
        Port(std::int32_t device, std::shared_ptr<Log> log)
            : m_device(device)
            , m_log(std::move(log))
        {
        }
        ~Port() override { m_log->closed.push_back(m_device); }
        void send(std::uint32_t message) override { m_log->sent.push_back({m_device, message}); }

    private:
        std::int32_t m_device;
        std::shared_ptr<Log> m_log;
    };
};

// The packed short messages of a note's start and end, as the ports see them.
inline std::uint32_t NoteOnMessage(int channel, int note, int velocity)
{
    return 0x90u + static_cast<std::uint32_t>(channel) + static_cast<std::uint32_t>(note) * 256u
           + static_cast<std::uint32_t>(velocity) * 65536u;
}

inline std::uint32_t NoteOffMessage(int channel, int note)
{
    return 0x80u + static_cast<std::uint32_t>(channel) + static_cast<std::uint32_t>(note) * 256u;
}

// The engine's output opened on the first of these ports (device 0), the
// built-in synthesizer rendering into no sound card should a test turn to it.
// MidiResult says whether it opened.
inline void OpenFirstRecordingPort(std::shared_ptr<RecordingPorts> ports)
{
    SetSynthAudioOutput(false);
    SetMidiPortSource(std::move(ports));
    MidiDeviceId = 0;
    OpenCurrentMidiDevice();
}
