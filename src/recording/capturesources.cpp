#include "recording/capturesources.h"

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
