#pragma once

// External ports for tests: a device list the test controls, whose ports
// record every message they are sent. Install with SetMidiPortSource.

#include "midi/midisink.h"
#include "midi/modmidi.h"

#include <QStringList>

#include <cstdint>
#include <memory>
#include <vector>

class RecordingPorts final : public MidiPortSource
{
public:
    struct Sent
    {
        std::int32_t device;
        std::uint32_t message;
    };
    struct Log
    {
        std::vector<Sent> sent;
        std::vector<std::int32_t> opened; // device numbers, in order
        std::vector<std::int32_t> closed;
    };

    explicit RecordingPorts(QStringList names) : names(std::move(names)) {}

    QStringList names;
    std::int32_t failWith = 0; // non-zero: every open fails with this code
    std::shared_ptr<Log> log = std::make_shared<Log>();

    // The messages sent to one device, in order.
    std::vector<std::uint32_t> sentTo(std::int32_t device) const
    {
        std::vector<std::uint32_t> messages;
        for (const Sent &s : log->sent) {
            if (s.device == device)
                messages.push_back(s.message);
        }
        return messages;
    }

    QStringList portNames() override { return names; }

    std::unique_ptr<MidiSink> open(std::int32_t deviceNumber, std::int32_t &rc) override
    {
        if (deviceNumber < 0 || deviceNumber >= names.size()) {
            rc = kMidiErrBadDeviceId;
            return nullptr;
        }
        if (failWith != 0) {
            rc = failWith;
            return nullptr;
        }
        rc = 0;
        log->opened.push_back(deviceNumber);
        return std::make_unique<Port>(deviceNumber, log);
    }

private:
    class Port final : public MidiSink
    {
    public:
        Port(std::int32_t device, std::shared_ptr<Log> log) : m_device(device), m_log(std::move(log)) {}
        ~Port() override { m_log->closed.push_back(m_device); }
        void send(std::uint32_t message) override { m_log->sent.push_back({m_device, message}); }

    private:
        std::int32_t m_device;
        std::shared_ptr<Log> m_log;
    };
};
