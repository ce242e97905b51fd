#pragma once

// The MIDI input engine: plays the piano from MIDI keyboards. Notes that
// fall on the 41 keys go through the keyboard port with their own velocity,
// so they do what a mouse press does (the key goes down, the note sounds on
// the current channel, its symbol lands in the Note View); notes beyond the
// keys only sound. Sustain, pitch bend, the other controllers and pressure
// pass through to the open output on the current channel.
//
// Sources are polled a few times a second, which is all an idle program
// spends here: with "All inputs" a port that appears is connected within the
// next poll or two, and one that goes away has its held notes ended at the
// next poll. Messages arrive on RtMidi's threads and are handed to the
// thread the engine lives on (the GUI thread) before anything is played.

#include "input/midisources.h"

#include <QObject>
#include <QTimer>

#include <map>
#include <memory>
#include <vector>

// What the sources play: note-ons on the 41 keys press them through the
// keyboard port at their own velocity, other notes sound by number, and a
// note-off ends what its note-on started, whatever happened to the base key
// in between. Controllers, pitch bend and pressure go to the current channel.
class MidiRouter
{
public:
    // A short message from source `source` (any number the caller gives).
    void play(int source, const std::vector<unsigned char> &bytes);
    // Ends every note the source holds (it went away).
    void endNotesOf(int source);
    // Forgets every held note without ending it (panic has silenced them).
    void forget() { m_held.clear(); }
    bool holds(int source) const;

private:
    // What each source's notes pressed, latest last: a piano key, or -1 for
    // a note beyond the keys.
    std::map<std::pair<int, int>, std::vector<int>> m_held;
};

enum class MidiInputMode
{
    None = 0,
    AllInputs = 1,
    OnePort = 2,
};

class MidiInput : public QObject
{
    Q_OBJECT
public:
    static MidiInput *instance();
    // Stops the engine if there is one; creates none (shutdown).
    static void stopIfRunning();
    ~MidiInput() override;

    // Reads the stored choice (what mode() and chosenPort() give).
    void load();
    // Starts watching the sources for the choice loaded or made.
    void start();
    // Ends every held note and lets every source go, and the sequencer and
    // JACK server with them (a start looks them up afresh).
    void stop();

    // Saves the choice (the port by its name) and connects accordingly.
    void choose(MidiInputMode mode, const QString &port = {});
    MidiInputMode mode() const { return m_mode; }
    QString chosenPort() const { return m_port; }

    // The sources seen at the last poll, and the names of those connected.
    const QList<MidiSource> &sources() const { return m_sources; }
    QStringList connectedNames() const;

    // Panic: the notes held by the sources are forgotten (their note-offs
    // were owed on an output that has just been silenced).
    void forgetHeldNotes();

    // Plays one message as if a source with this id had sent it (the thread
    // the engine lives on only).
    void play(int connection, const std::vector<unsigned char> &bytes, std::int64_t arrivedNs);

    // When the last note-on from a source reached the output (CLOCK_MONOTONIC
    // ns, as MidiSourceConnection stamps its arrival); for the benchmark.
    std::int64_t lastNoteOnArrivalNs() const { return m_lastArrival; }

signals:
    void sourcesChanged();

private:
    MidiInput();
    void poll();
    void connectWanted();
    void drop(const QString &id);
    bool wanted(const MidiSource &source) const;

    struct Connection
    {
        int number = 0;
        MidiSource source;
        std::unique_ptr<MidiSourceConnection> port;
    };

    std::unique_ptr<MidiSourceList> m_list;
    QList<MidiSource> m_sources;
    std::map<QString, Connection> m_connections; // by MidiSource::id()
    MidiRouter m_router;
    MidiInputMode m_mode = MidiInputMode::None;
    QString m_port;
    QTimer m_poll;
    int m_lastNumber = 0;
    std::int64_t m_lastArrival = 0;
};
