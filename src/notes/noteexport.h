#pragma once

// The note text leaves the program as a file: a Standard MIDI File that a
// sequencer opens, or a wave file of the built-in synthesizer playing it. Both
// hold exactly what Play would sound: the same walk of the text, the same
// timing, the same messages on the same channel. No widgets; a window asks.

#include <QString>
#include <QStringView>

#include <atomic>
#include <cstdint>
#include <functional>
#include <thread>
#include <vector>

// What the piano plays with at the moment of the export.
struct NoteSound
{
    int channel = 0;    // MidiChannel
    int velocity = 127; // NoteVelocity
    int baseKey = 0;    // BaseKey
    int program = 0;    // the instrument selected on the channel
};

struct TimedMessage
{
    std::int64_t ms = 0;     // from the click of Play
    std::uint32_t message = 0; // packed as the engine sends it
    friend bool operator==(const TimedMessage &, const TimedMessage &) = default;
};

struct NotePerformance
{
    int stepMs = 300; // the tempo step: one beat
    // In time order: the instrument's selection at 0 (bank 0, then the
    // program), then each key's note-on and note-off as the keyboard builds
    // them (kLowestKeyNote + base key + key).
    std::vector<TimedMessage> messages;
    std::int64_t endMs = 0; // the release of the last key
    int noteCount = 0;
};

// The performance of the text as Play would give it with these intervals
// and this sound. A text that would repeat its last step until Stop ends
// after that step has been played once; silent steps after the last key
// sound nothing and are left out.
NotePerformance PerformNoteText(QStringView text, int stepMs, int holdMs, const NoteSound &sound);

enum class ExportKind { Midi, Wave };

// The export dialog's filter; position 1 is MIDI, 2 is wave.
inline const QString kExportFilter = QStringLiteral("MIDI file|*.mid|Wave file|*.wav");

// The kind a chosen name asks for: its extension when it names one
// (.mid, .midi, .wav, .wave, in any case), otherwise the filter chosen. A
// name without any extension gets the kind's own.
ExportKind ExportKindForName(QString &path, int filterIndex);

// Format 0, one track: the tempo of the step interval (a beat per step, a
// pulse per millisecond), then the performance's messages. On failure `error`
// says what failed and an older file of that name is untouched.
bool ExportMidiFile(const NotePerformance &performance, const QString &path, QString &error);

struct WaveRenderFormat
{
    QString soundFont; // empty: the system's General MIDI SoundFont
    int sampleRate = 44100;
    int bits = 16; // 16 or 8
};

enum class ExportResult { Done, Failed, Cancelled };

// Called between blocks with the part done (0..1); false cancels.
using ExportProgress = std::function<bool(double done)>;

// Renders the performance offline through the built-in synthesizer, as fast
// as it goes, to the end of the last release's sound, and writes it as a
// stereo wave file in the given format. The file appears only when complete;
// on failure or cancel an older file of that name is untouched.
ExportResult ExportWaveFile(const NotePerformance &performance, const WaveRenderFormat &format, const QString &path,
                            const ExportProgress &progress, QString &error);

// A wave export on a thread of its own, so that a window stays responsive
// and can offer Cancel. Destroying the job cancels it and waits.
class WaveExportJob
{
public:
    WaveExportJob(NotePerformance performance, WaveRenderFormat format, QString path);
    ~WaveExportJob();
    WaveExportJob(const WaveExportJob &) = delete;
    WaveExportJob &operator=(const WaveExportJob &) = delete;

    bool finished() const { return m_finished.load(std::memory_order_acquire); }
    double progress() const { return m_progress.load(std::memory_order_relaxed); }
    void cancel() { m_cancel.store(true, std::memory_order_relaxed); }
    // Waits for the end; `error` says what failed.
    ExportResult wait(QString &error);

private:
    std::atomic<bool> m_cancel{false};
    std::atomic<bool> m_finished{false};
    std::atomic<double> m_progress{0.0};
    ExportResult m_result = ExportResult::Failed;
    QString m_error;
    std::thread m_thread;
};
