/*
 * Maps a recording source to its capture object. A test factory overrides every kind, Piano takes
 * the synthesizer capture, and Desktop sound and Microphone go through the sound module.
 */
#include "recording/capturesources.h"

#include "app/kit/soundmodule.h"

std::unique_ptr<CaptureSource> MakeCaptureSource(RecordSource source)
{
    if (HasCaptureFactory())
        return MakeCaptureSource();
    switch (source) {
    case RecordSource::Piano:
        return MakeSynthCapture();
    case RecordSource::DesktopSound:
        return MakeDesktopSoundCapture();
    case RecordSource::Microphone:
        break;
    }
    return MakeCaptureSource();
}

std::unique_ptr<CaptureSource> MakeDesktopSoundCapture()
{
    return MakeSoundModuleCapture(kMakeDesktopSoundCaptureSymbol);
}

QString DefaultOutputMonitor(QString &error)
{
    auto *monitor = SoundModule<DefaultOutputMonitorFunction>(kDefaultOutputMonitorSymbol, &error);
    // Without the module this returns an empty text, with the lookup's reason left in error.
    return monitor ? monitor(error) : QString();
}
