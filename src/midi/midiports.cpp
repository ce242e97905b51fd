/*
 * Supplies the external port source: the sound module's factory when its symbol is found,
 * otherwise a source with no ports.
 */
#include "midi/modmidi.h"
#include "midi/rtmidiports.h"

#include "app/kit/soundmodule.h"

namespace {

class NoPorts final : public MidiPortSource
{
public:
    QStringList portNames() override { return {}; }
    std::unique_ptr<MidiSink> open(std::int32_t, std::int32_t &rc) override
    {
        // With no ports, every device number is unknown.
        rc = kMidiErrBadDeviceId;
        return nullptr;
    }
};

} // namespace

std::unique_ptr<MidiPortSource> MakeRtMidiPortSource()
{
    if (auto *make = SoundModule<MakeMidiPortsFunction>(kMakeMidiPortsSymbol))
        return make();
    return MakeNoMidiPorts();
}

std::unique_ptr<MidiPortSource> MakeNoMidiPorts()
{
    return std::make_unique<NoPorts>();
}
