/*
 * Keeps one engine per process that polls the source list on a coarse timer, opens a connection
 * for each source the current mode wants, and drops those that vanish or stop being wanted. Each
 * connection gets a fresh number. Messages arrive on RtMidi's thread and are queued to the
 * engine's thread with that number. They are played only while a connection with that number still
 * exists. MidiRouter remembers, per source number and note, what each note-on pressed, so a
 * note-off or a dropped source undoes exactly that. load() or choose() sets the mode; stop()
 * undoes start() and may be followed by another start().
 */
#include "input/midiinput.h"

#include "app/kit/globals.h"
#include "app/kit/keyboardport.h"
#include "midi/modmidi.h"
#include "notes/notesymbols.h"
#include "settings/settingstable.h"

#include <QPointer>

namespace {

// Four looks a second: a port that goes away has its notes ended within a
// quarter of a second, one that comes is playing within half a second, and
// an idle program wakes for a few system calls.
constexpr int kPollMs = 250;

// A guarded pointer that reads as null once the engine is destroyed, so instance() then makes a
// new one and stopIfRunning() does nothing.
QPointer<MidiInput> s_instance;

} // namespace

MidiInput *MidiInput::instance()
{
    if (!s_instance)
        s_instance = new MidiInput;
    return s_instance;
}

void MidiInput::stopIfRunning()
{
    if (s_instance)
        s_instance->stop();
}

MidiInput::MidiInput()
{
    m_poll.setInterval(kPollMs);
    // Polling needs no precision, so a coarse timer is enough.
    m_poll.setTimerType(Qt::CoarseTimer);
    connect(&m_poll, &QTimer::timeout, this, &MidiInput::poll);
}

MidiInput::~MidiInput()
{
    stop();
}

void MidiInput::load()
{
    m_mode = static_cast<MidiInputMode>(ReadSetting(Setting::MidiInputChoice));
    m_port = ReadSetting(Setting::MidiInputPort);
    // A stored OnePort without a port name would match no source, so it falls back to AllInputs.
    if (m_mode == MidiInputMode::OnePort && m_port.isEmpty())
        m_mode = MidiInputMode::AllInputs;
}

void MidiInput::start()
{
    // A stop resets the list, so a later start makes a new one and the sequencer and JACK are
    // looked up afresh.
    if (!m_list)
        m_list = std::make_unique<MidiSourceList>();
    // Polled at once, so sources are connected without waiting a full interval for the first tick.
    poll();
    m_poll.start();
}

void MidiInput::stop()
{
    m_poll.stop();
    // Each drop erases the entry it is given, so the loop ends; each drop also ends that source's
    // held notes.
    while (!m_connections.empty())
        drop(m_connections.begin()->first);
    m_list.reset();
    // Cleared so that the first poll after a start sees any listed source as new and emits
    // sourcesChanged.
    m_sources.clear();
}

void MidiInput::choose(MidiInputMode mode, const QString &port)
{
    m_mode = mode;
    // A port given with another mode is discarded, and the empty name is stored so load() sees
    // none.
    m_port = mode == MidiInputMode::OnePort ? port : QString();
    WriteSetting(Setting::MidiInputChoice, static_cast<int>(m_mode));
    WriteSetting(Setting::MidiInputPort, m_port);
    // Ids are gathered first because drop() erases from m_connections, which would break the
    // loop's iteration.
    QStringList unwanted;
    for (const auto &[id, c] : m_connections) {
        if (!wanted(c.source))
            unwanted << id;
    }
    for (const QString &id : unwanted)
        drop(id);
    // For example, switching from AllInputs to OnePort keeps the chosen port's connection, drops
    // the rest and opens nothing new.
    connectWanted();
}

QStringList MidiInput::connectedNames() const
{
    QStringList names;
    for (const auto &[id, c] : m_connections)
        names << c.source.name;
    return names;
}

bool MidiInput::wanted(const MidiSource &source) const
{
    switch (m_mode) {
    case MidiInputMode::AllInputs:
        // Echoing sources are left out only here; naming one in OnePort still connects it.
        return !source.echoes;
    case MidiInputMode::OnePort:
        // Matched by name rather than address, so a port that returns at a new address is found
        // again, and two sources sharing the name are both connected.
        return source.name == m_port;
    case MidiInputMode::None:
        break;
    }
    return false;
}

void MidiInput::poll()
{
    if (!m_list)
        return;
    const QList<MidiSource> now = m_list->list();
    // The comparison covers order, kind, address and name, so a renamed or reordered port counts
    // as a change.
    const bool changed = now != m_sources;
    m_sources = now;
    // Vanished sources are looked for only on a change; a source whose open failed is still
    // retried on every poll through connectWanted().
    if (changed) {
        // Gone: its held notes end now, and no error is shown.
        QStringList gone;
        for (const auto &[id, c] : m_connections) {
            bool present = false;
            for (const MidiSource &s : m_sources)
                present = present || s.id() == id;
            if (!present)
                gone << id;
        }
        for (const QString &id : gone)
            drop(id);
    }
    connectWanted();
    if (changed)
        emit sourcesChanged();
}

void MidiInput::connectWanted()
{
    if (m_mode == MidiInputMode::None)
        return;
    for (const MidiSource &s : m_sources) {
        // Already-connected ids are skipped, so a source is never opened twice.
        if (!wanted(s) || m_connections.count(s.id()))
            continue;
        // Numbers only grow, so a late message from a dropped connection is never taken for a
        // newer connection to the same source.
        const int number = ++m_lastNumber;
        // The callback holds a guarded pointer rather than this, because the engine may be
        // destroyed while messages are still queued. The pointer is checked again on the engine's
        // thread.
        QPointer<MidiInput> self(this);
        const auto deliver = [self, number](const std::vector<unsigned char> &bytes, std::int64_t at) {
            // On RtMidi's thread: played on the engine's own.
            QMetaObject::invokeMethod(
                self.data(),
                [self, number, bytes, at] {
                    // The bytes were captured by value, because the queued call runs after deliver
                    // has returned.
                    if (self)
                        self->play(number, bytes, at);
                },
                Qt::QueuedConnection);
        };
        auto port = MidiSourceConnection::open(s, deliver);
        // A source that refuses is tried again at the next poll.
        if (!port)
            continue;
        m_connections[s.id()] = Connection{number, s, std::move(port)};
    }
}

void MidiInput::drop(const QString &id)
{
    const auto it = m_connections.find(id);
    if (it == m_connections.end())
        return;
    const int number = it->second.number;
    // Closed first, so that nothing more of it arrives once its notes end.
    m_connections.erase(it);
    // endNotesOf() works by number, which is why the number was read before the entry was erased.
    m_router.endNotesOf(number);
}

void MidiInput::forgetHeldNotes()
{
    m_router.forget();
}

void MidiInput::play(int connection, const std::vector<unsigned char> &bytes, std::int64_t arrivedNs)
{
    // Messages still queued from a source that was let go are not played:
    // its notes have been ended already.
    bool live = false;
    // For example, a message for number 3 queued just before connection 3 was dropped finds no
    // match and is discarded.
    for (const auto &[id, c] : m_connections)
        live = live || c.number == connection;
    if (!live)
        return;
    // Only a note-on with nonzero velocity is stamped; velocity 0 is a note-off and leaves the
    // time as it was.
    if (!bytes.empty() && (bytes[0] & 0xF0) == 0x90 && bytes.size() > 2 && bytes[2] > 0)
        m_lastArrival = arrivedNs;
    m_router.play(connection, bytes);
}

void MidiRouter::play(int source, const std::vector<unsigned char> &bytes)
{
    // One-byte messages carry no note or value and are ignored; a two-byte one is read with data2
    // as 0.
    if (bytes.size() < 2)
        return;
    const int kind = bytes[0] & 0xF0;
    // Masked to seven bits, so data stays within 0–127 whatever a source sends.
    const int data1 = bytes[1] & 0x7F;
    const int data2 = bytes.size() > 2 ? bytes[2] & 0x7F : 0;
    // A note-on with velocity 0 falls through to the note-off branch below.
    if (kind == 0x90 && data2 > 0) {
        // The note is shifted by the lowest key's note and the current base key; a result outside
        // 0 to kPianoKeyCount-1 is played by note number instead.
        const int key = data1 - kLowestKeyNote - BaseKey;
        const bool onTheKeys = key >= 0 && key < kPianoKeyCount;
        if (onTheKeys)
            PressPianoKey(static_cast<std::int16_t>(key), 1, 0, 0, 0, static_cast<std::int16_t>(data2));
        else
            StartMidiNote(data1, data2);
        // Presses are stacked, not replaced. Two note-ons of note 60 from source 1 leave two
        // entries under {1, 60}, and the first note-off releases the later one.
        m_held[{source, data1}].push_back(onTheKeys ? key : -1);
        return;
    }
    if (kind == 0x80 || kind == 0x90) {
        const auto it = m_held.find({source, data1});
        // A note-off with no recorded note-on, such as one held before the connection opened, is
        // ignored.
        if (it == m_held.end())
            return;
        const int key = it->second.back();
        it->second.pop_back();
        if (it->second.empty())
            m_held.erase(it);
        if (key >= 0)
            ReleasePianoKey(static_cast<std::int16_t>(key));
        else
            StopMidiNote(data1);
        return;
    }
    // Channel pressure is accepted with two bytes; every other kind needs three, so a truncated
    // controller message is dropped.
    if (bytes.size() < 3 && kind != 0xD0)
        return;
    switch (kind) {
    case 0xB0:
        SendControlChange(data1, data2);
        break;
    case 0xE0:
        // The 14-bit value is data1 | data2<<7: data1 0 and data2 64 give 8192.
        SendPitchBend(data1 | (data2 << 7));
        break;
    case 0xA0:
    case 0xD0:
        // For key pressure data1 is the note and data2 the amount; for channel pressure data1 is
        // the amount and data2 is 0.
        SendPressure(kind, data1, data2);
        break;
    default:
        break; // program changes and the rest: the player chooses the instrument here
    }
}

void MidiRouter::endNotesOf(int source)
{
    for (auto it = m_held.begin(); it != m_held.end();) {
        if (it->first.first != source) {
            ++it;
            continue;
        }
        const int note = it->first.second;
        // Entries are released newest first, the reverse of their presses. Erasing returns the
        // next entry, so the walk goes on without skipping.
        for (auto key = it->second.rbegin(); key != it->second.rend(); ++key) {
            if (*key >= 0)
                ReleasePianoKey(static_cast<std::int16_t>(*key));
            else
                StopMidiNote(note);
        }
        it = m_held.erase(it);
    }
}

// True while the source has any note recorded, found by a linear walk.
bool MidiRouter::holds(int source) const
{
    for (const auto &[id, keys] : m_held) {
        if (id.first == source)
            return true;
    }
    return false;
}
