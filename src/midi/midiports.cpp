#include "midi/modmidi.h"
#include "midi/rtmidiports.h"

#include "app/kit/soundmodule.h"

namespace {

// Without the sound module there are no external ports to list or open.
class NoPorts final : public MidiPortSource
{
public:
    QStringList portNames() override { return {}; }
    std::unique_ptr<MidiSink> open(std::int32_t, std::int32_t &rc) override
    {
        rc = kMidiErrBadDeviceId;
        return nullptr;
    }
};

} // namespace

std::unique_ptr<MidiPortSource> MakeRtMidiPortSource()
{
    if (auto *make = SoundModule<MakeMidiPortsFunction>(kMakeMidiPortsSymbol))
        return make();
    return std::make_unique<NoPorts>();
}
