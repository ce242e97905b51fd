/*
 * Turns note text into a timed list of packed MIDI messages by walking the play schedule with the
 * current sound. It also chooses the export kind from a chosen file name. It runs a wave export on
 * its own thread, which reports progress, takes a cancel and signals the end through atomics.
 */
#include "notes/noteexport.h"

#include "midi/modmidi.h"
#include "notes/noteschedule.h"

#include <QFileInfo>

namespace {

// The status byte goes low, then data1 and data2. Pack(0x90, 60, 127) gives 0x7F3C90.
std::uint32_t Pack(int status, int data1, int data2)
{
    return static_cast<std::uint32_t>(status + data1 * 256 + data2 * 65536);
}

bool IsDataByte(int value) { return value >= 0 && value <= 127; }

} // namespace

NotePerformance PerformNoteText(QStringView text, int stepMs, int holdMs, const NoteSound &sound)
{
    NotePerformance performance;
    performance.stepMs = stepMs;
    const int channel = sound.channel;
    // A channel or a value out of range comes only from a hand-edited
    // setting; the keyboard then sends nothing, and so nothing is exported.
    if (channel < 0 || channel > 15 || !IsDataByte(sound.velocity))
        return performance;
    // As the instrument is selected on the channel: bank 0, then the program.
    performance.messages.push_back({0, Pack(0xB0 + channel, 0, 0)});
    performance.messages.push_back({0, Pack(0xB0 + channel, 32, 0)});
    // A program outside 0..127 leaves the bank selection without any program change.
    if (IsDataByte(sound.program))
        performance.messages.push_back({0, Pack(0xC0 + channel, sound.program, 0)});

    for (const PlayStep &step : BuildPlaySchedule(text, stepMs, holdMs).steps) {
        const int note = kLowestKeyNote + sound.baseKey + step.key;
        // A note that falls outside 0..127 is dropped, not clamped. endMs and noteCount count only
        // the notes kept.
        if (step.key == kNoKey || !IsDataByte(note))
            continue;
        performance.messages.push_back({step.pressMs, Pack(0x90 + channel, note, sound.velocity)});
        performance.messages.push_back({step.releaseMs, Pack(0x80 + channel, note, 0)});
        performance.endMs = step.releaseMs;
        ++performance.noteCount;
    }
    return performance;
}

ExportKind ExportKindForName(QString &path, int filterIndex)
{
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == QLatin1String("mid") || suffix == QLatin1String("midi"))
        return ExportKind::Midi;
    if (suffix == QLatin1String("wav") || suffix == QLatin1String("wave"))
        return ExportKind::Wave;
    // Filter 2 means wave and any other index means MIDI. So "tune" with filter 2 becomes
    // "tune.wav", "tune.txt" stays as it is, and "tune." keeps its dot and gets no extension.
    const ExportKind kind = filterIndex == 2 ? ExportKind::Wave : ExportKind::Midi;
    if (suffix.isEmpty() && !path.endsWith(QLatin1Char('.')))
        path += kind == ExportKind::Wave ? QStringLiteral(".wav") : QStringLiteral(".mid");
    return kind;
}

WaveExportJob::WaveExportJob(NotePerformance performance, WaveRenderFormat format, QString path)
{
    // The thread starts at once and captures this, so the job must outlive it; the destructor
    // joins.
    m_thread = std::thread([this, performance = std::move(performance), format = std::move(format),
                            path = std::move(path)] {
        QString error;
        const ExportResult result = ExportWaveFile(performance, format, path, [this](double done) {
            m_progress.store(done, std::memory_order_relaxed);
            return !m_cancel.load(std::memory_order_relaxed);
        }, error);
        // The result and error are written before the release store, so a reader that sees
        // finished() true through its acquire load also sees them.
        m_result = result;
        m_error = error;
        m_finished.store(true, std::memory_order_release);
    });
}

WaveExportJob::~WaveExportJob()
{
    // Setting the cancel flag makes the progress callback return false at the next block, so the
    // join does not wait for the whole render.
    cancel();
    if (m_thread.joinable())
        m_thread.join();
}

ExportResult WaveExportJob::wait(QString &error)
{
    // A second call finds the thread already joined and returns the stored result again.
    if (m_thread.joinable())
        m_thread.join();
    error = m_error;
    return m_result;
}
