/*
 * Turns command strings into actions on wave recordings. run splits a command on whitespace,
 * handles "open" itself and sends every other verb through a table to a member that acts on the
 * alias named by the second word. Each alias holds a WaveTake plus the capture source and time
 * unit chosen for it. open consumes the intended file name and source set beforehand and then
 * resets them. Every failure goes through fail, which stores a sentence for lastError and returns
 * the code.
 */
#include "recording/wavedevice.h"

#include "recording/wavetake.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <QStringList>

namespace {

// A free function in an anonymous namespace has no class context, so it translates under
// "WaveDevice" explicitly.
QString tr(const char *text)
{
    return QCoreApplication::translate("WaveDevice", text);
}

// The unit in which "status <a> length" replies; each alias starts in milliseconds.
enum class TimeFormat { Milliseconds, Bytes, Samples };

} // namespace

struct WaveDevice::Alias
{
    // The take is built for the file name that was intended at open time, and the source stays
    // fixed for the alias's life.
    Alias(QString intendedFile, RecordSource source)
        : take(std::move(intendedFile))
        , source(source)
    {
    }

    WaveTake take;
    RecordSource source;
    TimeFormat timeFormat = TimeFormat::Milliseconds;
};

// One command as it arrived, in words, and where its reply goes.
struct WaveDevice::Request
{
    // All three members are references, so a Request is only valid inside the run call that builds
    // it.
    const QString &command;
    const QStringList &words;
    QString &reply;
};

WaveDevice &WaveDevice::instance()
{
    // Never destroyed: the exit handler saves a recording under way after the
    // static objects made since its registration are gone (losing the display
    // ends the program through exit()), and it needs the device and the
    // samples still there.
    static WaveDevice *device = new WaveDevice;
    return *device;
}

WaveDevice::WaveDevice() = default;
WaveDevice::~WaveDevice() = default;

void WaveDevice::setIntendedFileName(const QString &path)
{
    m_intendedFile = path;
}

void WaveDevice::setCaptureSource(RecordSource source)
{
    m_source = source;
}

void WaveDevice::setCommandObserver(std::function<void(const QString &)> observer)
{
    m_observer = std::move(observer);
}

std::int32_t WaveDevice::sendString(const QString &command, QString *reply, int replyLength)
{
    // The observer sees the command before it runs, including commands that then fail.
    if (m_observer)
        m_observer(command);
    QString text;
    const std::int32_t result = run(command, text);
    // With replyLength 5, at most 4 characters are kept; a replyLength of 0 or less gives an empty
    // reply.
    if (reply)
        *reply = replyLength > 0 ? text.left(replyLength - 1) : QString();
    return result;
}

std::int32_t WaveDevice::fail(std::int32_t code, const QString &text)
{
    // An empty text falls back to the code's own sentence; a given text, such as a take's own
    // error, replaces it. A successful command leaves the last error as it was.
    m_lastError = text.isEmpty() ? WaveErrorText(code) : text;
    return code;
}

WaveDevice::Alias *WaveDevice::find(const QString &alias)
{
    // Aliases are stored and looked up lower-cased, so "Rec" and "rec" name the same recording.
    const auto it = m_aliases.find(alias.toLower());
    return it == m_aliases.end() ? nullptr : it->second.get();
}

std::int32_t WaveDevice::run(const QString &command, QString &reply)
{
    using Verb = std::int32_t (WaveDevice::*)(Alias &, const Request &);
    static constexpr std::pair<QLatin1StringView, Verb> kVerbs[] = {
        {QLatin1StringView("set"), &WaveDevice::set},       {QLatin1StringView("record"), &WaveDevice::record},
        {QLatin1StringView("status"), &WaveDevice::status}, {QLatin1StringView("save"), &WaveDevice::save},
        {QLatin1StringView("close"), &WaveDevice::close},
    };
    // Never destroyed either, for the exit handler's sake.
    static const QRegularExpression *spaces = new QRegularExpression(QStringLiteral("\\s+"));

    // For example, "  record   Take1 " splits into {"record", "Take1"}.
    const QStringList words = command.split(*spaces, Qt::SkipEmptyParts);
    if (words.isEmpty())
        return fail(kWaveErrUnknownCommand, {});
    const QString verb = words[0].toLower();
    const Request request{command, words, reply};
    // open comes first because it names no existing alias; every other verb needs at least an
    // alias word.
    if (verb == QLatin1String("open"))
        return open(request);
    if (words.size() < 2)
        return fail(kWaveErrBadParameter, {});
    // A known verb with an unknown alias fails with no-such-alias; a verb not in the table fails
    // as an unknown command.
    for (const auto &[name, act] : kVerbs) {
        if (verb != name)
            continue;
        Alias *alias = find(words[1]);
        return alias ? (this->*act)(*alias, request) : fail(kWaveErrNoSuchAlias, {});
    }
    return fail(kWaveErrUnknownCommand, {});
}

std::int32_t WaveDevice::open(const Request &request)
{
    const QStringList &words = request.words;
    if (words.size() < 2 || words[1].toLower() != QLatin1String("new"))
        return fail(kWaveErrBadParameter, tr("Only a new recording can be opened."));
    QString type;
    QString alias;
    // Key/value pairs follow "new" in any order, e.g. "open new type waveaudio alias rec"; an odd
    // word left at the end fails.
    for (qsizetype i = 2; i < words.size(); i += 2) {
        if (i + 1 >= words.size())
            return fail(kWaveErrBadParameter, {});
        const QString key = words[i].toLower();
        if (key == QLatin1String("type"))
            type = words[i + 1];
        else if (key == QLatin1String("alias"))
            alias = words[i + 1];
        else
            return fail(kWaveErrBadParameter, {});
    }
    if (type.toLower() != QLatin1String("waveaudio") || alias.isEmpty())
        return fail(kWaveErrBadParameter, {});
    if (find(alias))
        return fail(kWaveErrAliasInUse, {});
    // The new alias takes the pending file name and source; clearing them means a later open gets
    // no intended file and the microphone unless they are set again.
    m_aliases[alias.toLower()] = std::make_unique<Alias>(m_intendedFile, m_source);
    m_intendedFile.clear();
    m_source = RecordSource::Microphone;
    return kWaveOk;
}

std::int32_t WaveDevice::set(Alias &alias, const Request &request)
{
    const QStringList &words = request.words;
    // The loop works on copies, so a word that fails leaves the alias's format and time unit as
    // they were.
    WaveFormat format = alias.take.format();
    TimeFormat timeFormat = alias.timeFormat;
    bool formatChanged = false;
    for (qsizetype i = 2; i < words.size();) {
        const QString key = words[i].toLower();
        if (key == QLatin1String("time")) {
            if (i + 2 >= words.size() || words[i + 1].toLower() != QLatin1String("format"))
                return fail(kWaveErrBadParameter, {});
            const QString unit = words[i + 2].toLower();
            if (unit == QLatin1String("ms") || unit == QLatin1String("milliseconds"))
                timeFormat = TimeFormat::Milliseconds;
            else if (unit == QLatin1String("bytes"))
                timeFormat = TimeFormat::Bytes;
            else if (unit == QLatin1String("samples"))
                timeFormat = TimeFormat::Samples;
            else
                return fail(kWaveErrBadParameter, {});
            i += 3;
            continue;
        }
        if (i + 1 >= words.size())
            return fail(kWaveErrBadParameter, {});
        bool ok = false;
        const int value = words[i + 1].toInt(&ok);
        if (!ok)
            return fail(kWaveErrBadParameter, {});
        // For example, "bitspersample 24" fails, with a message that quotes both words.
        if (key == QLatin1String("bitspersample") && (value == 8 || value == 16))
            format.bitsPerSample = value;
        else if (key == QLatin1String("channels") && (value == 1 || value == 2))
            format.channels = value;
        else if (key == QLatin1String("samplespersec") && value >= 8000 && value <= 192000)
            format.samplesPerSec = value;
        else if (key == QLatin1String("bytespersec") && value > 0)
            ; // follows from the other three; a given figure could only contradict them
        else
            return fail(kWaveErrBadParameter, tr("\"%1 %2\" is not a format the device can record.").arg(words[i], words[i + 1]));
        // A bytespersec word alone does not count as a change, so it is still accepted while
        // recording.
        formatChanged = formatChanged || key != QLatin1String("bytespersec");
        i += 2;
    }
    // Only a real format word is refused during recording; changing the time unit alone is allowed
    // then.
    if (formatChanged && alias.take.state() == WaveTake::State::Recording)
        return fail(kWaveErrBusy, {});
    alias.take.setFormat(format);
    alias.timeFormat = timeFormat;
    return kWaveOk;
}

std::int32_t WaveDevice::record(Alias &alias, const Request &request)
{
    if (request.words.size() != 2)
        return fail(kWaveErrBadParameter, {});
    QString error;
    // Each record call builds a new capture source of the kind stored for the alias.
    const std::int32_t result = alias.take.record(MakeCaptureSource(alias.source), error);
    return result == kWaveOk ? kWaveOk : fail(result, error);
}

std::int32_t WaveDevice::status(Alias &alias, const Request &request)
{
    const QStringList &words = request.words;
    if (words.size() != 3 || words[2].toLower() != QLatin1String("length"))
        return fail(kWaveErrBadParameter, {});
    qint64 bytes = 0;
    QString error;
    const std::int32_t result = alias.take.captured(bytes, error);
    if (result != kWaveOk)
        return fail(result, error);
    const WaveFormat &format = alias.take.format();
    // With a block of 4 bytes and 176400 bytes a second, 352800 captured bytes reply as 88200
    // samples or 2000 ms; integer division drops any fraction.
    switch (alias.timeFormat) {
    case TimeFormat::Bytes:
        request.reply = QString::number(bytes);
        break;
    case TimeFormat::Samples:
        request.reply = QString::number(bytes / format.blockAlign());
        break;
    case TimeFormat::Milliseconds:
        request.reply = QString::number(bytes * 1000 / format.bytesPerSec());
        break;
    }
    return kWaveOk;
}

std::int32_t WaveDevice::save(Alias &alias, const Request &request)
{
    // The name is everything after the alias and one space, spaces and all.
    static const QRegularExpression *form = new QRegularExpression(
        QStringLiteral("^\\s*\\S+\\s+\\S+ (.*)$"), QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpressionMatch match = form->match(request.command);
    const QString fileName = match.hasMatch() ? match.captured(1) : QString();
    if (fileName.isEmpty())
        return fail(kWaveErrBadParameter, tr("No file name was given."));
    QString error;
    const std::int32_t result = alias.take.save(fileName, error);
    return result == kWaveOk ? kWaveOk : fail(result, error);
}

std::int32_t WaveDevice::close(Alias &alias, const Request &request)
{
    if (request.words.size() != 2)
        return fail(kWaveErrBadParameter, {});
    // The kept path and dropped bytes are read before erase destroys the alias and its take.
    m_keptFile = alias.take.close();
    m_droppedSeconds = double(alias.take.droppedBytes()) / alias.take.format().bytesPerSec();
    // The key is lower-cased, the same way find looked it up.
    m_aliases.erase(request.words[1].toLower());
    return kWaveOk;
}

std::int32_t WaveSendString(const QString &command, QString *reply, int replyLength)
{
    return WaveDevice::instance().sendString(command, reply, replyLength);
}

QString WaveErrorText(std::int32_t code)
{
    switch (code) {
    case kWaveOk:
        return {};
    case kWaveErrUnknownCommand:
        return tr("The wave device does not know this command.");
    case kWaveErrBadParameter:
        return tr("A word or value of the command is not valid.");
    case kWaveErrAliasInUse:
        return tr("A recording is already open under this alias.");
    case kWaveErrNoSuchAlias:
        return tr("No recording is open under this alias.");
    case kWaveErrBusy:
        return tr("The recording is under way.");
    case kWaveErrNoInput:
        return tr("No sound input could be opened in this format.");
    case kWaveErrInputFailed:
        return tr("The sound input stopped during the recording.");
    case kWaveErrWriteFailed:
        return tr("The recording could not be written to disk.");
    case kWaveErrSaveFailed:
        return tr("The recording could not be saved.");
    case kWaveErrNothingRecorded:
        return tr("Nothing has been recorded.");
    default:
        // Codes with no sentence of their own still show their number.
        return tr("The wave device failed (code %1).").arg(code);
    }
}
