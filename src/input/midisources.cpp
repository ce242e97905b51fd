/*
 * Implements the sound module's side of MIDI input. A lister walks the ALSA sequencer's clients
 * and the JACK server's MIDI outputs each time it is asked. An opener finds the matching RtMidi
 * input port and opens it. The sequencer is opened once, on the first list. The JACK client is
 * kept between calls and retried at most every two seconds while missing or after the server shuts
 * down. Each open connection owns its RtMidiIn, whose callback stamps each message with the
 * monotonic time and hands it to the caller's deliver function.
 */
#include "input/midisources.h"

#include "audio/jackserver.h"
#include "midi/rtmidiports.h"
#include "app/kit/soundmodule.h"

#include <alsa/asoundlib.h>
#include <jack/jack.h>
#include <rtmidi/RtMidi.h>

#include <time.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <type_traits>

namespace {

// The output engine's RtMidi client; JACK calls a second client of the same
// name "Ondavel-01" and so on.
const QString kOwnClient = QString::fromLatin1(kMidiClientName);
// Input connections use the output engine's client name, so the JACK listing below skips them
// along with the output's ports.
const char *const kInputClient = kMidiClientName;
const char *const kInputPort = "MIDI Input";

// JACK's ALSA bridges: a2jmidid, and the server's own sequencer driver.
bool isJackAlsaBridge(const QString &client)
{
    return client == QLatin1String("a2j") || client == QLatin1String("alsa_midi");
}

bool isOwnJackClient(const QString &client)
{
    if (client == kOwnClient)
        return true;
    // A numbered copy counts only if everything after the dash parses as an integer: with an own
    // name N, "N-2" is skipped while "N-synth" is listed.
    if (!client.startsWith(kOwnClient + QLatin1Char('-')))
        return false;
    bool number = false;
    client.mid(kOwnClient.size() + 1).toInt(&number);
    return number;
}

struct SeqDeleter
{
    void operator()(snd_seq_t *seq) const { snd_seq_close(seq); }
};

// An error handler that discards every message; it is set process-wide before the sequencer is
// opened.
void quietAlsa(const char *, int, const char *, int, const char *, ...) {}

class SequencerAndJackSources final : public MidiSourceLister
{
public:
    // Only JACK is closed by hand; the sequencer handle closes through its deleter.
    ~SequencerAndJackSources() override { closeJack(); }

    QList<MidiSource> list() override
    {
        QList<MidiSource> sources;
        // ALSA's sources are appended before JACK's, the order MidiSourceList::list() states.
        listAlsa(sources);
        listJack(sources);
        return sources;
    }

private:
    std::unique_ptr<snd_seq_t, SeqDeleter> seq;
    bool seqTried = false;

    jack_client_t *jack = nullptr;
    // Atomic because the shutdown handler runs on JACK's thread; it is acted on only at the next
    // list().
    std::atomic<bool> jackGone{false};
    // The clock's epoch, so the first list() tries JACK at once.
    std::chrono::steady_clock::time_point nextJackTry{};

    void closeJack()
    {
        if (jack)
            jack_client_close(jack);
        jack = nullptr;
    }

    static void onJackShutdown(void *self) { static_cast<SequencerAndJackSources *>(self)->jackGone = true; }

    void listAlsa(QList<MidiSource> &sources)
    {
        // Tried once for the lister's life: if it fails, ALSA sources stay absent until a stop and
        // start make a new lister.
        if (!seqTried) {
            seqTried = true;
            snd_lib_error_set_handler(&quietAlsa);
            snd_seq_t *handle = nullptr;
            if (::access("/dev/snd/seq", R_OK | W_OK) == 0
                && snd_seq_open(&handle, "default", SND_SEQ_OPEN_INPUT, SND_SEQ_NONBLOCK) == 0)
                seq.reset(handle);
        }
        if (!seq)
            return;
        snd_seq_client_info_t *client = nullptr;
        snd_seq_port_info_t *port = nullptr;
        snd_seq_client_info_alloca(&client);
        snd_seq_port_info_alloca(&port);
        const int self = snd_seq_client_id(seq.get());
        // -1 starts the walk before the first client; each query fills in the next one.
        snd_seq_client_info_set_client(client, -1);
        while (snd_seq_query_next_client(seq.get(), client) >= 0) {
            const int id = snd_seq_client_info_get_client(client);
            // The system client announces ports and keeps time; a client of
            // this process is one of our own (the output engine's ports).
            if (id == SND_SEQ_CLIENT_SYSTEM || id == self || snd_seq_client_info_get_pid(client) == ::getpid())
                continue;
            const QString clientName = QString::fromUtf8(snd_seq_client_info_get_name(client));
            snd_seq_port_info_set_client(port, id);
            snd_seq_port_info_set_port(port, -1);
            while (snd_seq_query_next_port(seq.get(), port) >= 0) {
                // Only ports that can be read from and subscribed to are listed, and none that
                // their client marks as not exported.
                const unsigned int wanted = SND_SEQ_PORT_CAP_READ | SND_SEQ_PORT_CAP_SUBS_READ;
                if ((snd_seq_port_info_get_capability(port) & wanted) != wanted)
                    continue;
                if (snd_seq_port_info_get_capability(port) & SND_SEQ_PORT_CAP_NO_EXPORT)
                    continue;
                MidiSource s;
                s.kind = MidiSource::Kind::Alsa;
                s.name = clientName + QLatin1Char(':') + QString::fromUtf8(snd_seq_port_info_get_name(port));
                // The numeric pair, for example client 24 port 0 gives "24:0", which the opener
                // matches against RtMidi's port names.
                s.address = QStringLiteral("%1:%2").arg(id).arg(snd_seq_port_info_get_port(port));
                s.echoes = clientName == QLatin1String("Midi Through");
                sources << s;
            }
        }
    }

    void listJack(QList<MidiSource> &sources)
    {
        // A shutdown seen since the last list closes the dead client here, on the polling thread,
        // rather than in JACK's callback.
        if (jackGone) {
            closeJack();
            jackGone = false;
        }
        if (!jack) {
            // Asking a server that is not there is cheap but not free: every
            // two seconds at most.
            const auto now = std::chrono::steady_clock::now();
            if (now < nextJackTry)
                return;
            nextJackTry = now + std::chrono::seconds(2);
            SilenceJackDiagnostics();
            jack_status_t status{};
            // JackNoStartServer keeps a missing server from being launched just to be listed; a
            // failure waits the two seconds set above.
            jack = jack_client_open("Ondavel Ports", JackNoStartServer, &status);
            if (!jack)
                return;
            // The handler gets this lister as its argument, and the destructor closes the client
            // before the lister goes.
            jack_on_shutdown(jack, &SequencerAndJackSources::onJackShutdown, this);
        }
        const char **ports = jack_get_ports(jack, nullptr, JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput);
        if (!ports)
            return;
        for (const char **p = ports; *p; ++p) {
            const QString full = QString::fromUtf8(*p);
            // The client is the part before the first colon of "client:port".
            const QString client = full.section(QLatin1Char(':'), 0, 0);
            if (isOwnJackClient(client))
                continue;
            MidiSource s;
            s.kind = MidiSource::Kind::Jack;
            s.name = full;
            s.address = full;
            s.echoes = isJackAlsaBridge(client);
            sources << s;
        }
        jack_free(ports);
    }
};

struct InputErrors
{
    std::atomic<bool> failed{false};
};

void collectInputError(RtMidiError::Type type, const std::string &, void *user)
{
    // Warnings leave the connection usable; any other error marks it failed, which the opener
    // checks after openPort().
    if (type == RtMidiError::WARNING || type == RtMidiError::DEBUG_WARNING)
        return;
    static_cast<InputErrors *>(user)->failed = true;
}

class RtMidiSourceConnection final : public MidiSourceConnection
{
public:
    ~RtMidiSourceConnection() override
    {
        if (!in)
            return;
        try {
            // The callback is cancelled before the port closes, so nothing is delivered into a
            // connection being destroyed; RtMidi errors are swallowed because a destructor must
            // not throw.
            in->cancelCallback();
            in->closePort();
        } catch (const RtMidiError &) {
        }
    }

    static void onMessage(double, std::vector<unsigned char> *message, void *self)
    {
        // Empty messages are skipped; the time is taken as soon as RtMidi hands the message over.
        if (message && !message->empty())
            static_cast<RtMidiSourceConnection *>(self)->deliver(*message, MonotonicNanoseconds());
    }

    InputErrors errors;
    Deliver deliver;
    // Declared last, so it is destroyed before deliver and errors, which its callbacks use.
    std::unique_ptr<RtMidiIn> in;
};

} // namespace

ONDAVEL_SOUND_EXPORT std::unique_ptr<MidiSourceLister> ondavel_sound_make_midi_source_lister()
{
    return std::make_unique<SequencerAndJackSources>();
}
// Fails to compile if the export's signature drifts from the type its symbol is looked up as.
static_assert(std::is_same_v<decltype(ondavel_sound_make_midi_source_lister), MakeMidiSourceListerFunction>);

ONDAVEL_SOUND_EXPORT std::unique_ptr<MidiSourceConnection>
ondavel_sound_open_midi_source(const MidiSource &source, MidiSourceConnection::Deliver deliver)
{
    // The source's kind picks the RtMidi backend it is opened with.
    const RtMidi::Api api = source.kind == MidiSource::Kind::Alsa ? RtMidi::LINUX_ALSA : RtMidi::UNIX_JACK;
    auto c = std::make_unique<RtMidiSourceConnection>();
    c->deliver = std::move(deliver);
    try {
        c->in = std::make_unique<RtMidiIn>(api, kInputClient);
        // Each connection gets its own flag, so a failing source marks only itself.
        c->in->setErrorCallback(&collectInputError, &c->errors);
        // RtMidi names an ALSA port "client:port C:P"; a JACK one by its
        // full name.
        const QString suffix = source.kind == MidiSource::Kind::Alsa ? QLatin1Char(' ') + source.address : source.address;
        // For ALSA, address "24:0" is sought as the ending " 24:0"; the space keeps a port ending
        // "124:0" from matching.
        const std::string wanted = suffix.toStdString();
        const unsigned int count = c->in->getPortCount();
        // The first matching port is opened; if none matches, the source is gone since listing and
        // null is returned.
        for (unsigned int i = 0; i < count; ++i) {
            const std::string name = c->in->getPortName(i);
            const bool match = source.kind == MidiSource::Kind::Alsa
                ? name.size() >= wanted.size() && name.compare(name.size() - wanted.size(), wanted.size(), wanted) == 0
                : name == wanted;
            if (!match)
                continue;
            // Sysex, clock and active sensing are of no use to a player.
            c->in->ignoreTypes(true, true, true);
            // Set before the port opens, so no early message is missed; c.get() stays valid
            // because the connection is only ever moved as a unique_ptr.
            c->in->setCallback(&RtMidiSourceConnection::onMessage, c.get());
            c->in->openPort(i, kInputPort);
            // An error reported through the callback counts as a refusal even when no exception
            // was thrown.
            if (c->errors.failed || !c->in->isPortOpen())
                return nullptr;
            return c;
        }
    } catch (const RtMidiError &) {
    }
    // Exceptions from RtMidi end here as null, and the engine tries again at its next poll.
    return nullptr;
}
static_assert(std::is_same_v<decltype(ondavel_sound_open_midi_source), OpenMidiSourceFunction>);
