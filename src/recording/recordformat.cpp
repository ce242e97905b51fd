/*
 * Reads and writes the recording's stored format and source, mapping each RecordSource to the name
 * kept in the settings.
 */
#include "recording/recordformat.h"

#include "app/kit/globals.h"
#include "settings/settingstable.h"

namespace {

struct SourceName
{
    RecordSource source;
    const char *stored;
};

// The names as stored. They are matched without regard to case when read, and a name outside this
// table falls back to the default.
constexpr SourceName kSourceNames[] = {
    {RecordSource::Piano, "Piano"},
    {RecordSource::DesktopSound, "Desktop"},
    {RecordSource::Microphone, "Microphone"},
};

RecordSource DefaultRecordSource()
{
    // MIDI_MAPPER as the open output chooses the piano; any other output chooses the desktop's
    // sound.
    return MidiDeviceId == MIDI_MAPPER ? RecordSource::Piano : RecordSource::DesktopSound;
}

} // namespace

void ReadRecordFormat()
{
    // Both settings are read as numbers and kept as text.
    RecordBits = QString::number(ReadSetting(Setting::SBits));
    RecordSampleRate = QString::number(ReadSetting(Setting::SSample));
}

RecordSource ReadRecordSource()
{
    if (const std::optional<QString> stored = ReadSavedSetting(Setting::RecordSource)) {
        for (const SourceName &name : kSourceNames) {
            if (stored->compare(QLatin1String(name.stored), Qt::CaseInsensitive) == 0)
                return name.source;
        }
    }
    return DefaultRecordSource();
}

void WriteRecordSource(RecordSource source)
{
    for (const SourceName &name : kSourceNames) {
        if (name.source == source)
            WriteSetting(Setting::RecordSource, QString::fromLatin1(name.stored));
    }
}
