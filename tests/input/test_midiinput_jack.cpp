// A MIDI keyboard end to end through JACK: a client of the test plays into
// the piano's MIDI input, the built-in
// synthesizer renders the note, the key goes down, the symbol lands in the
// Note View; a note beyond the keys only sounds; and the client's port going
// away ends its note.
//
// The test runs its own JACK server (on the dummy driver, as the test run's
// is) under a name of its own: every piano of the test run listens to "All
// inputs", and a keyboard on the shared server would play into the other
// tests' pianos running beside this one.

#include "inputfixture.h"

#include "audio/jackserver.h"
#include "midi/synthoutput.h"
#include "notes/notesymbols.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>

#include <rtmidi/RtMidi.h>

#include <unistd.h>

#include <cmath>

namespace {

float Peak(SynthOutput *synth, int frames)
{
    std::vector<float> left(static_cast<std::size_t>(frames)), right(static_cast<std::size_t>(frames));
    synth->render(left.data(), right.data(), frames);
    float peak = 0;
    for (int i = 0; i < frames; ++i)
        peak = std::max({peak, std::fabs(left[static_cast<std::size_t>(i)]), std::fabs(right[static_cast<std::size_t>(i)])});
    return peak;
}

template<typename Condition>
qint64 MsUntil(Condition condition, int timeoutMs = 5000)
{
    QElapsedTimer clock;
    clock.start();
    while (!condition() && clock.elapsed() < timeoutMs)
        QTest::qWait(2);
    return condition() ? clock.elapsed() : -1;
}

// A JACK server of this process's own, the default server of libjack here
// while it lives.
class PrivateJackServer
{
public:
    PrivateJackServer()
        : m_name(QStringLiteral("ondavel-input-test-%1").arg(::getpid()))
        , m_previous(qgetenv("JACK_DEFAULT_SERVER"))
    {
        const QString jackd = QStandardPaths::findExecutable(QStringLiteral("jackd"));
        if (jackd.isEmpty())
            return;
        m_server.setStandardOutputFile(QProcess::nullDevice());
        m_server.setStandardErrorFile(QProcess::nullDevice());
        m_server.start(jackd, {QStringLiteral("-n"), m_name, QStringLiteral("--no-realtime"), QStringLiteral("-d"),
                               QStringLiteral("dummy"), QStringLiteral("-r"), QStringLiteral("48000"),
                               QStringLiteral("-p"), QStringLiteral("256")});
        if (!m_server.waitForStarted(5000))
            return;
        qputenv("JACK_DEFAULT_SERVER", m_name.toUtf8());
        for (int tries = 0; tries < 100 && !m_running; ++tries) {
            m_running = JackServerAnswers();
            if (!m_running)
                QTest::qWait(50);
        }
    }
    ~PrivateJackServer()
    {
        if (m_previous.isNull())
            qunsetenv("JACK_DEFAULT_SERVER");
        else
            qputenv("JACK_DEFAULT_SERVER", m_previous);
        m_server.terminate();
        if (!m_server.waitForFinished(5000))
            m_server.kill();
        m_server.waitForFinished(2000);
    }
    bool running() const { return m_running; }

private:
    QString m_name;
    QByteArray m_previous;
    QProcess m_server;
    bool m_running = false;
};

TEST(MidiInputJack, AKeyboardPlaysThePianoAndItsDepartureEndsItsNote)
{
    MidiInput::stopIfRunning(); // let go of any server an earlier test looked at
    const PrivateJackServer server;
    if (!server.running())
        GTEST_SKIP() << "no JACK server of the test's own could be started (jackd -d dummy; package jackd2)";
    TempSettings settings;
    ErrorBoxCatcher errors;
    SetSynthAudioOutput(false);
    SetMidiPortSource(nullptr);
    const ExitStandIn exit([] {});
    // The built-in synthesizer (the default output) and every MIDI input
    // (the default input).
    frmUtama *piano = frmUtama::instance();
    ASSERT_TRUE(piano->Form_Load());
    SynthOutput *synth = OpenSynth();
    ASSERT_NE(synth, nullptr) << errors.texts.join(' ').toStdString();
    ASSERT_EQ(MidiInput::instance()->mode(), MidiInputMode::AllInputs);
    Peak(synth, 4800);

    const std::string client = "OndavelTestKeys" + std::to_string(::getpid());
    const QString port = QString::fromStdString(client + ":keys");
    auto keyboard = std::make_unique<RtMidiOut>(RtMidi::UNIX_JACK, client);
    keyboard->openVirtualPort("keys");
    // Plugged in while the program runs: connected within two seconds.
    const qint64 connectedMs = MsUntil([&] { return MidiInput::instance()->connectedNames().contains(port); });
    ASSERT_GE(connectedMs, 0) << "the keyboard was never connected";
    EXPECT_LE(connectedMs, 2000);
    // Our own output is never taken for an input.
    for (const QString &name : MidiInput::instance()->connectedNames())
        EXPECT_FALSE(name.startsWith(QStringLiteral("Ondavel:"))) << name.toStdString();

    // A connection takes effect at one of the server's next cycles; what is
    // sent before then is lost, as with any JACK connection being made.
    QTest::qWait(100);

    // Below the keys: it sounds, and shows and writes nothing.
    const QString written = frmNote::instance()->note().text();
    const unsigned char low[] = {0x90, 30, 90};
    keyboard->sendMessage(low, 3);
    EXPECT_GE(MsUntil([&] { return Peak(synth, 256) > 0.01f; }), 0) << "note 30 never sounded";
    for (int k = 0; k < frmUtama::kKeyCount; ++k)
        EXPECT_FALSE(piano->keyShowsPressed(k)) << k;
    EXPECT_EQ(frmNote::instance()->note().text(), written);
    const unsigned char lowOff[] = {0x80, 30, 0};
    keyboard->sendMessage(lowOff, 3);

    // Middle C is key 12: down, its own velocity, its symbol written.
    const unsigned char middleC[] = {0x92, 60, 100};
    keyboard->sendMessage(middleC, 3);
    ASSERT_GE(MsUntil([&] { return piano->keyShowsPressed(12); }), 0);
    EXPECT_EQ(LastMidiMessage, NoteOnMessage(0, 60, 100));
    EXPECT_EQ(frmNote::instance()->note().text(), written + QLatin1Char(' ') + SymbolOfKey(12));
    EXPECT_GT(Peak(synth, 4800), 0.01f);

    // Unplugged with the key held: the note ends within half a second, and
    // no box is shown.
    keyboard.reset();
    const qint64 endedMs = MsUntil([&] { return !piano->keyShowsPressed(12); });
    ASSERT_GE(endedMs, 0) << "the note of the departed keyboard never ended";
    EXPECT_LE(endedMs, 500);
    EXPECT_EQ(LastMidiMessage, NoteOffMessage(0, 60));
    EXPECT_GE(MsUntil([&] { return !MidiInput::instance()->connectedNames().contains(port); }), 0);
    EXPECT_TRUE(errors.texts.isEmpty()) << errors.texts.join(' ').toStdString();
    // The synthesizer lets the note go: silence within a few seconds of sound.
    float tail = 1;
    for (int i = 0; i < 40 && tail > 0.0005f; ++i)
        tail = Peak(synth, 4800);
    EXPECT_LE(tail, 0.0005f);

    MidiInput::stopIfRunning();
}

} // namespace
