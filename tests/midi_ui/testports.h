/*
 * A fake MIDI port source for the tests. It reports a fixed list of port names, records every
 * device number it is asked to open, fails an open when the number is out of range or listed as
 * refused, and otherwise hands out a sink that appends each message, tagged with its device, to
 * one log shared with the test.
 */
#pragma once

// External MIDI ports that the test names and that keep what reaches them:
// the engine's own port seam, so the dialogs drive the real engine.

#include "midi/midisink.h"
#include "midi/modmidi.h"

#include <QStringList>

#include <cstdint>
#include <memory>
#include <set>
#include <utility>
#include <vector>

// One message as a sink received it; the defaulted equality lets a test compare whole logs at
// once.
struct SentMessage
{
    std::int32_t device;
    std::uint32_t message;
    bool operator==(const SentMessage &) const = default;
};

class TestPorts final : public MidiPortSource
{
public:
    explicit TestPorts(QStringList names)
        : m_names(std::move(names))
    {
    }

    QStringList portNames() override { return m_names; }

    std::unique_ptr<MidiSink> open(std::int32_t deviceNumber, std::int32_t &rc) override
    {
        // Recorded before any check, so failed opens show up too.
        opened.push_back(deviceNumber);
        if (deviceNumber < 0 || deviceNumber >= m_names.size()) {
            rc = kMidiErrBadDeviceId;
            return nullptr;
        }
        // A test can refuse a valid device to drive the engine's failure path.
        if (refused.count(deviceNumber)) {
            rc = kMidiErrError;
            return nullptr;
        }
        rc = kMidiOk;
        return std::make_unique<Sink>(deviceNumber, sent);
    }

    // Shared, so sinks opened from any device append to the same log in arrival order.
    std::shared_ptr<std::vector<SentMessage>> sent = std::make_shared<std::vector<SentMessage>>();
    std::vector<std::int32_t> opened;
    std::set<std::int32_t> refused;

private:
    class Sink final : public MidiSink
    {
    public:
        Sink(std::int32_t device, std::shared_ptr<std::vector<SentMessage>> log)
            : m_device(device)
            , m_log(std::move(log))
        {
        }
        // Appends in call order, with no filtering.
        void send(std::uint32_t message) override { m_log->push_back({m_device, message}); }

    private:
        std::int32_t m_device;
        std::shared_ptr<std::vector<SentMessage>> m_log;
    };

    QStringList m_names;
};
