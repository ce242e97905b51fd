#include "app/kit/globals.h"
#include "audio/jackserver.h"
#include "common/testsupport.h"
#include "midi/modmidi.h"
#include "midi/rtmidiports.h"

#include <QFile>
#include <QTemporaryFile>

#include <gtest/gtest.h>
#include <rtmidi/RtMidi.h>

#include <unistd.h>

#include <chrono>
#include <thread>

namespace {

// Whatever is written to stderr while fn runs.
template<typename Fn>
std::string stderrOf(Fn fn)
{
    QTemporaryFile file;
    if (!file.open())
        return "(no temporary file)";
    std::fflush(stderr);
    const int saved = ::dup(STDERR_FILENO);
    ::dup2(file.handle(), STDERR_FILENO);
    fn();
    std::fflush(stderr);
    ::dup2(saved, STDERR_FILENO);
    ::close(saved);
    QFile read(file.fileName());
    read.open(QIODevice::ReadOnly);
    return read.readAll().toStdString();
}

TEST(RtMidiPorts, MissingSequencerOrServerListsNothingAndSaysNothing)
{
    const bool sequencer = ::access("/dev/snd/seq", R_OK | W_OK) == 0;
    // libjack looks for the server of this name: none runs by it, even
    // while the test run's own server answers under the default name.
    const EnvironmentValue noServer("JACK_DEFAULT_SERVER",
                                    "ondavel-test-no-server-" + QByteArray::number(::getpid()));
    QStringList names;
    std::int32_t rc = 0;
    const std::string said = stderrOf([&] {
        const auto ports = MakeRtMidiPortSource();
        names = ports->portNames();
        ports->open(names.size() + 5, rc);
    });
    EXPECT_EQ(said, "");
    EXPECT_EQ(rc, kMidiErrBadDeviceId);
    if (!sequencer && !JackServerAnswers()) {
        EXPECT_TRUE(names.isEmpty()) << names.join(", ").toStdString();
    }
}

// A JACK MIDI input that the test owns, reached through the engine's device
// list like any other port.
TEST(RtMidiPorts, JackPortReceivesTheMessageBytes)
{
    if (!JackServerAnswers())
        GTEST_SKIP() << "no JACK server answers; scripts/run-tests.sh starts one (jackd -d dummy)";
    TempSettings settings;
    ErrorBoxCatcher errors;
    SetMidiPortSource(nullptr);

    const std::string client = "OndavelTest" + std::to_string(::getpid());
    RtMidiIn in(RtMidi::UNIX_JACK, client);
    in.ignoreTypes(false, false, false);
    in.openVirtualPort("probe");

    // A new port takes a moment to show up in other clients' lists.
    int device = -1;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (device < 0 && std::chrono::steady_clock::now() < deadline) {
        const QStringList names = MidiOutputNames();
        for (int i = 0; i < names.size(); ++i) {
            if (names[i] == QString::fromStdString(client + ":probe"))
                device = i;
        }
        if (device < 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ASSERT_GE(device, 0) << "the test's JACK port never appeared among the outputs";

    MidiDeviceId = device;
    OpenCurrentMidiDevice();
    ASSERT_EQ(MidiResult, 0) << errors.texts.join(" ").toStdString();

    StartNote(0);
    StopNote(0);
    SelectInstrument(2, 24);

    // A note still held when the device closes is ended before the port goes.
    StartNote(2);
    CloseMidiDevice();
    EXPECT_EQ(MidiResult, 0);

    using Bytes = std::vector<unsigned char>;
    const std::vector<Bytes> expected = {
        {0x90, 0x30, 0x7F}, {0x80, 0x30, 0x00}, {0xB2, 0x00, 0x00}, {0xB2, 0x20, 0x00},
        {0xC2, 0x18},       {0x90, 0x32, 0x7F}, {0x80, 0x32, 0x00},
    };
    std::vector<Bytes> received;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (received.size() < expected.size() && std::chrono::steady_clock::now() < until) {
        Bytes message;
        in.getMessage(&message);
        if (message.empty())
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        else
            received.push_back(message);
    }
    // A moment more, in case anything beyond the table follows.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    for (Bytes message; in.getMessage(&message), !message.empty();)
        received.push_back(message);
    EXPECT_EQ(received, expected);
}

} // namespace
