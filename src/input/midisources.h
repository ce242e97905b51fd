#pragma once

// The MIDI sources a player can play from: the ALSA sequencer's readable
// ports and, while a JACK server runs, JACK's MIDI outputs. The program's own
// ports are never among them (ALSA clients of this process, and the JACK
// client the output engine opens as "Ondavel"), so nothing we send comes back.
// Listing is cheap (a walk over the sequencer's clients, one request to the
// JACK server) and is what the input engine polls for ports that come and go.
// The sound module does the listing and the connecting; without it there are
// no sources.

#include <QList>
#include <QString>

#include <time.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

struct MidiSource
{
    enum class Kind { Alsa, Jack };
    Kind kind = Kind::Alsa;
    // "client:port", as shown and saved.
    QString name;
    // Tells two sources of the same name apart: the sequencer address
    // ("20:0"), or JACK's full port name.
    QString address;
    // A bridge or a pass-through that "All inputs" leaves out: ALSA's Midi
    // Through (it would echo our own output back) and JACK's ALSA bridge
    // (the same devices, reached directly already).
    bool echoes = false;

    QString id() const { return (kind == Kind::Alsa ? QStringLiteral("alsa:") : QStringLiteral("jack:")) + address; }
    bool operator==(const MidiSource &other) const
    {
        return kind == other.kind && address == other.address && name == other.name;
    }
};

// What the sound module lists the sources with.
class MidiSourceLister
{
public:
    virtual ~MidiSourceLister() = default;
    virtual QList<MidiSource> list() = 0;
};

class MidiSourceList
{
public:
    MidiSourceList();
    ~MidiSourceList();
    MidiSourceList(const MidiSourceList &) = delete;
    MidiSourceList &operator=(const MidiSourceList &) = delete;

    // The sources there are now: ALSA ones first, each kind in its own order.
    QList<MidiSource> list();

private:
    std::unique_ptr<MidiSourceLister> m_lister;
};

// One open source: RtMidi's input, connected to the source, delivering each
// message on RtMidi's own thread (the ALSA reader or the JACK process
// thread) with the time it arrived (CLOCK_MONOTONIC, ns).
class MidiSourceConnection
{
public:
    using Deliver = std::function<void(const std::vector<unsigned char> &bytes, std::int64_t arrivedNs)>;
    // Null when the source is gone or refuses the connection.
    static std::unique_ptr<MidiSourceConnection> open(const MidiSource &source, Deliver deliver);
    virtual ~MidiSourceConnection() = default;

protected:
    MidiSourceConnection() = default;
};

// The sound module's makers of the two.
inline constexpr char kMakeMidiSourceListerSymbol[] = "ondavel_sound_make_midi_source_lister";
using MakeMidiSourceListerFunction = std::unique_ptr<MidiSourceLister>();
inline constexpr char kOpenMidiSourceSymbol[] = "ondavel_sound_open_midi_source";
using OpenMidiSourceFunction = std::unique_ptr<MidiSourceConnection>(const MidiSource &, MidiSourceConnection::Deliver);

inline std::int64_t MonotonicNanoseconds()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return std::int64_t(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}
