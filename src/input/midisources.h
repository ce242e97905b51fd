#pragma once

// The MIDI sources a player can play from: the ALSA sequencer's readable
// ports and, while a JACK server runs, JACK's MIDI outputs. The program's own
// ports are never among them (ALSA clients of this process, and the JACK
// client the output engine opens as "Ondavel"), so nothing we send comes back.
// Listing is cheap (a walk over the sequencer's clients, one request to the
// JACK server) and is what the input engine polls for ports that come and go.

#include <QList>
#include <QString>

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
    struct Impl;
    std::unique_ptr<Impl> d;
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
    ~MidiSourceConnection();

private:
    MidiSourceConnection();
    struct Impl;
    std::unique_ptr<Impl> d;
};

std::int64_t MonotonicNanoseconds();
