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
//   record <a>                             capture from the default input
//   status <a> length                      what was captured so far
//   save <a> <file name>                   stop, and save as the rest of the
//                                          line after one space, verbatim
//   close <a>                              stop, discard what was not saved
//
// Samples stream to a temporary file as they arrive (beside the file that the
// recording is meant for, or in the user's cache folder), so memory stays flat
// however long a recording runs; save finishes the WAVE header and renames the
// file into place, replacing an existing one atomically.
//
// Used from one thread (the window thread); capture runs on the input's own.

#include "recording/audioio.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>

enum WaveError : std::int32_t {
    kWaveOk = 0,
    kWaveErrUnknownCommand = 301,
    kWaveErrBadParameter = 302,
    kWaveErrAliasInUse = 303,
    kWaveErrNoSuchAlias = 304,
    kWaveErrBusy = 305,         // the format cannot change while recording
    kWaveErrNoInput = 306,      // no input device, or it refused the format
    kWaveErrInputFailed = 307,  // the input broke down while recording
    kWaveErrWriteFailed = 308,  // the temporary file could not be made or written
    kWaveErrSaveFailed = 309,   // the recording could not be stored under the name
    kWaveErrNothingRecorded = 310,
};

class WaveRecording;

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

    // What the last failing command found, in words for the user.
    QString lastError() const { return m_lastError; }

    // Where a recording that could not be saved was left when its alias was
    // closed; empty when nothing was left behind.
    QString keptFile() const { return m_keptFile; }

    // Every command as it arrives (tests watch the exact strings).
    void setCommandObserver(std::function<void(const QString &)> observer);

    ~WaveDevice();

private:
    WaveDevice();
    std::int32_t run(const QString &command, QString &reply);
    std::int32_t fail(std::int32_t code, const QString &text);
    WaveRecording *find(const QString &alias);

    std::map<QString, std::unique_ptr<WaveRecording>> m_aliases;
    QString m_intendedFile;
    QString m_lastError;
    QString m_keptFile;
    std::function<void(const QString &)> m_observer;
};

// The command-string call, as the recorder uses it.
std::int32_t WaveSendString(const QString &command, QString *reply = nullptr, int replyLength = 0);

// A sentence for a WaveError code.
QString WaveErrorText(std::int32_t code);
