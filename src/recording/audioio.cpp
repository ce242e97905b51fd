#include "recording/audioio.h"

#include "app/kit/soundmodule.h"

namespace {

CaptureFactory s_captureFactory;
OutputFactory s_outputFactory;

// Without the sound module: every open says why there is no sound.
class NoCapture final : public CaptureSource
{
public:
    explicit NoCapture(QString why)
        : m_why(std::move(why))
    {
    }
    QString open(const WaveFormat &, Deliver) override { return m_why; }
    QString start() override { return m_why; }
    void stop() override {}
    QString failure() const override { return {}; }

private:
    QString m_why;
};

class NoOutput final : public AudioOutput
{
public:
    explicit NoOutput(QString why)
        : m_why(std::move(why))
    {
    }
    QString open(int, int, Pull) override { return m_why; }
    QString start() override { return m_why; }
    void stop() override {}

private:
    QString m_why;
};

} // namespace

void SetCaptureFactory(CaptureFactory factory)
{
    s_captureFactory = std::move(factory);
}

bool HasCaptureFactory()
{
    return static_cast<bool>(s_captureFactory);
}

void SetOutputFactory(OutputFactory factory)
{
    s_outputFactory = std::move(factory);
}

std::unique_ptr<CaptureSource> MakeCaptureSource()
{
    if (s_captureFactory)
        return s_captureFactory();
    // With no factory, the desktop input takes the same module lookup as any other capture symbol.
    return MakeSoundModuleCapture(kMakeDesktopCaptureSymbol);
}

std::unique_ptr<AudioOutput> MakeAudioOutput()
{
    if (s_outputFactory)
        return s_outputFactory();
    QString why;
    // The text the lookup leaves in why becomes what NoOutput's open and start return.
    if (auto *make = SoundModule<MakeDesktopOutputFunction>(kMakeDesktopOutputSymbol, &why))
        return make();
    return std::make_unique<NoOutput>(why);
}

std::unique_ptr<CaptureSource> MakeSoundModuleCapture(const char *symbol)
{
    QString why;
    if (auto *make = SoundModule<MakeDesktopCaptureFunction>(symbol, &why))
        return make();
    return std::make_unique<NoCapture>(why);
}
