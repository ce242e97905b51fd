// Playing the piano from a keyboard: a computer key press until its note-on
// reaches the built-in synthesizer, and a JACK MIDI event from another
// client until its note-on reaches the synthesizer.

#include "app/frmutama.h"
#include "app/kit/globals.h"
#include "audio/jackserver.h"
#include "input/keyboardinput.h"
#include "input/midiinput.h"
#include "input/midisources.h"
#include "midi/modmidi.h"
#include "midi/synthoutput.h"
#include "settings/modregistry.h"
#include "settings/settingstable.h"

#include <QApplication>
#include <QKeyEvent>
#include <QTemporaryDir>
#include <QWindow>

#include "latencystats.h"

#include <benchmark/benchmark.h>
#include <rtmidi/RtMidi.h>

#include <unistd.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

// The piano on the built-in synthesizer, rendered on demand; MIDI input as
// asked.
frmUtama *LoadPiano(QTemporaryDir &store, int midiInput)
{
    RegUseFolder(store.path());
    RegWriteString(Setting::kKeyMidiInput, QStringLiteral("Input"), QString::number(midiInput));
    SetSynthAudioOutput(false);
    frmUtama::setExitFunction([] {});
    frmUtama *w = frmUtama::instance();
    if (!w->Form_Load() || !OpenSynth())
        return nullptr;
    return w;
}

// A native key event as the window system hands it over, into the piano's
// window; the note-on is sent to the synthesizer before the call returns.
void BM_ComputerKeyToNoteOn(benchmark::State &state)
{
    QTemporaryDir store;
    frmUtama *w = LoadPiano(store, 0);
    if (!w) {
        state.SkipWithError("the built-in synthesizer did not open");
        return;
    }
    w->show();
    SynthOutput *synth = OpenSynth();
    std::vector<float> left(128), right(128);
    const KeyCode codes[] = {52, 39, 53, 40, 54, 55, 24, 11, 25, 12, 26};
    std::vector<double> us;
    std::size_t i = 0;
    for (auto _ : state) {
        const KeyCode code = codes[i++ % std::size(codes)];
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, {}, code, 0, 0);
        const std::int64_t t0 = MonotonicNanoseconds();
        QApplication::sendEvent(w->windowHandle(), &press);
        const std::int64_t t1 = MonotonicNanoseconds();
        if ((LastMidiMessage & 0xF0) != 0x90) {
            state.SkipWithError("the key played no note");
            break;
        }
        state.SetIterationTime(double(t1 - t0) / 1e9);
        us.push_back(double(t1 - t0) / 1e3);
        KeyboardInput::instance()->releaseAll();
        synth->render(left.data(), right.data(), 128);
        QCoreApplication::processEvents();
    }
    ReportMicroseconds(state, us);
}
BENCHMARK(BM_ComputerKeyToNoteOn)->UseManualTime()->Iterations(5000);

// From the moment another JACK client hands a note-on to JACK until the
// piano has sent it to the synthesizer: a JACK period (the sender's event
// goes out at the next cycle), RtMidi's input thread, the hand-over to the
// GUI thread, and the keyboard port. "arrival" is the part until RtMidi's
// thread has the message; "handover" the rest, on to the synthesizer.
void BM_JackMidiInputToNoteOn(benchmark::State &state)
{
    if (!JackServerAnswers()) {
        state.SkipWithError("no JACK server answers (jackd -d dummy)");
        return;
    }
    QTemporaryDir store;
    frmUtama *w = LoadPiano(store, 1);
    if (!w) {
        state.SkipWithError("the built-in synthesizer did not open");
        return;
    }
    SynthOutput *synth = OpenSynth();
    const std::string client = "OndavelBenchKeys" + std::to_string(::getpid());
    const QString port = QString::fromStdString(client + ":keys");
    auto keyboard = std::make_unique<RtMidiOut>(RtMidi::UNIX_JACK, client);
    keyboard->openVirtualPort("keys");
    const std::int64_t deadline = MonotonicNanoseconds() + 5'000'000'000;
    while (!MidiInput::instance()->connectedNames().contains(port) && MonotonicNanoseconds() < deadline)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    if (!MidiInput::instance()->connectedNames().contains(port)) {
        state.SkipWithError("the benchmark's keyboard was never connected");
        return;
    }
    std::vector<float> left(128), right(128);
    std::vector<double> us, toArrival, handOver;
    int note = 48;
    for (auto _ : state) {
        note = note == 88 ? 48 : note + 1;
        const unsigned char on[] = {0x90, static_cast<unsigned char>(note), 100};
        const std::uint32_t expected = 0x90u + (static_cast<std::uint32_t>(note) << 8) + (100u << 16);
        const std::int64_t t0 = MonotonicNanoseconds();
        keyboard->sendMessage(on, 3);
        while (LastMidiMessage != expected && MonotonicNanoseconds() - t0 < 1'000'000'000)
            QCoreApplication::processEvents();
        const std::int64_t t1 = MonotonicNanoseconds();
        if (LastMidiMessage != expected) {
            state.SkipWithError("a note-on never arrived");
            break;
        }
        state.SetIterationTime(double(t1 - t0) / 1e9);
        us.push_back(double(t1 - t0) / 1e3);
        const std::int64_t arrived = MidiInput::instance()->lastNoteOnArrivalNs();
        toArrival.push_back(double(arrived - t0) / 1e3);
        handOver.push_back(double(t1 - arrived) / 1e3);
        const unsigned char off[] = {0x80, static_cast<unsigned char>(note), 0};
        keyboard->sendMessage(off, 3);
        const std::int64_t offSent = MonotonicNanoseconds();
        while (LastMidiMessage != (0x80u + (static_cast<std::uint32_t>(note) << 8))
               && MonotonicNanoseconds() - offSent < 1'000'000'000)
            QCoreApplication::processEvents();
        synth->render(left.data(), right.data(), 128);
    }
    ReportMicroseconds(state, us);
    ReportMicroseconds(state, toArrival, "arrival_");
    ReportMicroseconds(state, handOver, "handover_");
    keyboard.reset();
    MidiInput::stopIfRunning();
}
BENCHMARK(BM_JackMidiInputToNoteOn)->UseManualTime()->Iterations(300);

// One look at the MIDI sources, as the input engine takes it four times a
// second while the program idles: the sequencer's clients and one request
// to the JACK server, when they are there.
void BM_PollMidiSources(benchmark::State &state)
{
    MidiSourceList list;
    list.list();
    std::size_t seen = 0;
    for (auto _ : state)
        seen = static_cast<std::size_t>(list.list().size());
    state.counters["sources"] = static_cast<double>(seen);
    state.counters["jack"] = JackServerAnswers() ? 1 : 0;
}
BENCHMARK(BM_PollMidiSources)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::fflush(nullptr);
    std::_Exit(0);
}
