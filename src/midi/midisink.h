#pragma once

// What the engine sends to: one open output that takes packed short messages,
// and the source of the external ports that can be opened. The default source
// is RtMidi; tests and the dialogs' tests put their own in its place with
// SetMidiPortSource (modmidi.h).

#include <QStringList>

#include <cstdint>
#include <memory>
#include <vector>

class MidiSink
{
public:
    virtual ~MidiSink() = default;
    // A packed short message: status + data1 * 256 + data2 * 65536. Sends
    // never report failure; the caller would not act on it.
    virtual void send(std::uint32_t message) = 0;
};

class MidiPortSource
{
public:
    virtual ~MidiPortSource() = default;
    // Port names in device-number order (position i is device number i).
    virtual QStringList portNames() = 0;
    // Opens device number deviceNumber. On success rc is 0 and a sink comes
    // back; on failure rc is one of the kMidiErr codes of modmidi.h and the
    // result is null.
    virtual std::unique_ptr<MidiSink> open(std::int32_t deviceNumber, std::int32_t &rc) = 0;
};

// The bytes of a packed channel message as a MIDI port takes them: three for
// note-off, note-on, key pressure, control change and pitch bend, two for
// program change and channel pressure (the packed value's third byte is not
// sent). Empty for anything that is not a well-formed channel message.
std::vector<unsigned char> MidiMessageBytes(std::uint32_t message);
