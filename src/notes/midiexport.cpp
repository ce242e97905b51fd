// The Standard MIDI File is put together by libsmf. It writes only to a
// named file, and on a write error it neither closes that file nor says more
// than a line on stderr; so it writes into memory, and the bytes reach the
// disk through the atomic file, whose every step is checked.

#include "notes/atomicfile.h"
#include "notes/noteexport.h"

#include "midi/midisink.h"

#include <smf.h>

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

struct SmfDelete
{
    void operator()(smf_t *smf) const { smf_delete(smf); }
};

// libsmf reports through GLib's log; its last word on this thread becomes
// the reason given, and nothing goes to stderr.
thread_local std::string t_smfMessage;

void CatchSmfMessages()
{
    static std::once_flag once;
    std::call_once(once, [] {
        g_log_set_handler("libsmf", GLogLevelFlags(G_LOG_LEVEL_MASK | G_LOG_FLAG_FATAL | G_LOG_FLAG_RECURSION),
                          [](const gchar *, GLogLevelFlags, const gchar *message, gpointer) {
                              t_smfMessage = message ? message : "";
                          },
                          nullptr);
    });
}

QString SmfFailure(const char *what)
{
    QString text = QString::fromLatin1(what);
    if (!t_smfMessage.empty())
        text += QStringLiteral(" (%1)").arg(QString::fromStdString(t_smfMessage));
    return text;
}

class MemoryFile
{
public:
    MemoryFile()
        : m_fd(::memfd_create("ondavel-midi", MFD_CLOEXEC))
    {
    }
    ~MemoryFile()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    MemoryFile(const MemoryFile &) = delete;
    MemoryFile &operator=(const MemoryFile &) = delete;

    bool valid() const { return m_fd >= 0; }
    // A name that opens this same file, for a library that takes names.
    QByteArray name() const { return "/proc/self/fd/" + QByteArray::number(m_fd); }
    QByteArray bytes() const
    {
        struct stat info{};
        if (::fstat(m_fd, &info) != 0)
            return {};
        QByteArray bytes(static_cast<qsizetype>(info.st_size), Qt::Uninitialized);
        return ::pread(m_fd, bytes.data(), bytes.size(), 0) == bytes.size() ? bytes : QByteArray();
    }

private:
    int m_fd;
};

} // namespace

bool ExportMidiFile(const NotePerformance &performance, const QString &path, QString &error)
{
    CatchSmfMessages();
    t_smfMessage.clear();
    // A beat is the tempo step and a pulse a millisecond, so every time of
    // the performance is a whole number of pulses and a sequencer shows each
    // key as a beat's note (at equal step and hold) with a beat's rest after.
    const int stepMs = std::clamp(performance.stepMs, 1, 16'777);
    const int ppqn = stepMs;
    auto pulses = [](std::int64_t ms) { return static_cast<int>(ms); };

    std::unique_ptr<smf_t, SmfDelete> smf(smf_new());
    if (!smf) {
        error = SmfFailure("the MIDI data could not be made");
        return false;
    }
    smf_track_t *track = smf_track_new();
    if (!track) {
        error = SmfFailure("the MIDI data could not be made");
        return false;
    }
    smf_add_track(smf.get(), track); // the file owns the track from here
    if (smf_set_format(smf.get(), 0) != 0 || smf_set_ppqn(smf.get(), ppqn) != 0) {
        error = SmfFailure("the MIDI data could not be made");
        return false;
    }

    const int usPerBeat = stepMs * 1000;
    unsigned char tempo[] = {0xFF, 0x51, 0x03, static_cast<unsigned char>(usPerBeat >> 16),
                             static_cast<unsigned char>(usPerBeat >> 8), static_cast<unsigned char>(usPerBeat)};
    auto add = [&](unsigned char *bytes, int length, int at) {
        smf_event_t *event = smf_event_new_from_pointer(bytes, length);
        if (!event)
            return false;
        smf_track_add_event_pulses(track, event, at);
        return true;
    };
    if (!add(tempo, sizeof tempo, 0)) {
        error = SmfFailure("the MIDI data could not be made");
        return false;
    }
    for (const TimedMessage &timed : performance.messages) {
        std::vector<unsigned char> bytes = MidiMessageBytes(timed.message);
        if (!bytes.empty() && !add(bytes.data(), static_cast<int>(bytes.size()), pulses(timed.ms))) {
            error = SmfFailure("the MIDI data could not be made");
            return false;
        }
    }
    if (smf_track_add_eot_pulses(track, pulses(performance.endMs)) != 0) {
        error = SmfFailure("the MIDI data could not be made");
        return false;
    }

    const MemoryFile memory;
    if (!memory.valid()) {
        error = QStringLiteral("no memory for the MIDI data: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    if (smf_save(smf.get(), memory.name().constData()) != 0) {
        error = SmfFailure("the MIDI data could not be put together");
        return false;
    }
    const QByteArray bytes = memory.bytes();
    if (bytes.isEmpty()) {
        error = QStringLiteral("the MIDI data could not be read back from memory");
        return false;
    }
    AtomicFile file(path);
    return file.open(error) && file.write(bytes.constData(), static_cast<std::size_t>(bytes.size()), error)
           && file.commit(error);
}
