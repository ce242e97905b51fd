#pragma once

// The wave audio device behind the recorder's command strings. It knows these
// commands (words are case-insensitive; runs of spaces separate them):
//
//   open new type waveaudio alias <a>      a new, empty recording under <a>
//   set <a> time format ms|bytes|samples   the unit of "status <a> length"
//   set <a> bitspersample 8|16 channels 1|2 samplespersec <n> bytespersec <n>
//                                          the format (any subset; the byte
//                                          rate is derived, the one given is
//                                          not used)
//   record <a>                             capture from the source set for it
//   status <a> length                      what was captured so far
//   save <a> <file name>                   stop, and save as the rest of the
//                                          line after one space, verbatim
//   close <a>                              stop, discard what was not saved
//
// Each alias is one take (recording/wavetake.h): its samples stream to a
// temporary file, and save moves that file into place.
//
// Used from one thread (the window thread); capture runs on the input's own.

#include "recording/capturesources.h"
#include "recording/waveerror.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>

class WaveDevice
{
public:
    static WaveDevice &instance();

    // Sends one command; the reply (a number for "status", else empty) is cut
    // to replyLength - 1 characters. Returns 0 or a WaveError.
    std::int32_t sendString(const QString &command, QString *reply, int replyLength);

    // The file the next "open" is meant to be saved as, so that its samples
    // can be written beside it and saving is a rename. Optional.
    void setIntendedFileName(const QString &path);
    // Where the next "open"'s recording takes its sound from; the desktop's
    // default input unless set.
    void setCaptureSource(RecordSource source);

    // What the last failing command found, in words for the user.
    QString lastError() const { return m_lastError; }

    // Where a recording that could not be saved was left when its alias was
    // closed; empty when nothing was left behind.
    QString keptFile() const { return m_keptFile; }

    // The seconds of sound the last closed recording lost because the disk
    // did not keep up with it; 0 when it lost nothing.
    double droppedSeconds() const { return m_droppedSeconds; }

    // Every command as it arrives (tests watch the exact strings).
    void setCommandObserver(std::function<void(const QString &)> observer);

    ~WaveDevice();

private:
    struct Alias;
    struct Request;

    WaveDevice();
    std::int32_t run(const QString &command, QString &reply);
    std::int32_t fail(std::int32_t code, const QString &text);
    Alias *find(const QString &alias);

    // One function per verb; all but open act on the alias the command names.
    std::int32_t open(const Request &request);
    std::int32_t set(Alias &alias, const Request &request);
    std::int32_t record(Alias &alias, const Request &request);
    std::int32_t status(Alias &alias, const Request &request);
    std::int32_t save(Alias &alias, const Request &request);
    std::int32_t close(Alias &alias, const Request &request);

    std::map<QString, std::unique_ptr<Alias>> m_aliases;
    QString m_intendedFile;
    RecordSource m_source = RecordSource::Microphone;
    QString m_lastError;
    QString m_keptFile;
    double m_droppedSeconds = 0;
    std::function<void(const QString &)> m_observer;
};

// The command-string call, as the recorder uses it.
std::int32_t WaveSendString(const QString &command, QString *reply = nullptr, int replyLength = 0);

// A sentence for a WaveError code.
QString WaveErrorText(std::int32_t code);
