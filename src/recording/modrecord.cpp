#include "recording/modrecord.h"

#include "app/kit/globals.h"
#include "app/kit/shutdown.h"
#include "recording/frmrecord.h"
#include "recording/recordformat.h"
#include "recording/recordtext.h"
#include "recording/wavedevice.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLocale>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

#include <cstdio>

namespace {

constexpr int kReplyLength = 1024;
constexpr int kStatusLength = 255;
// Longest wait for events between two passes: the labels still change many
// times a second, and a recording costs next to no processor time.
constexpr int kPassMs = 50;

QString tr(const char *text)
{
    return QCoreApplication::translate("modRecord", text);
}

QString Native(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

// The recording under way, for the shutdown hook.
struct Session
{
    bool active = false;
    QString fileName;
    QString failure; // why a status pass failed
};
Session s_session;

void Tell(const QString &text, bool quiet)
{
    // When the program is ending there is no one to read a message box.
    if (quiet || !ShowErrorBox) {
        std::fprintf(stderr, "%s\n", qPrintable(text));
        return;
    }
    // The recorder's loop must go on while the message is read.
    ShowErrorBox(text, kProgramTitle, BoxReturn::AtOnce);
}

// A name in the home folder that no file has yet, after the one that failed.
QString FallbackFileName(const QString &failed)
{
    QString base = QFileInfo(failed).completeBaseName();
    if (base.isEmpty())
        base = QStringLiteral("Recorded");
    const QDir home = QDir::home();
    const QString target = QFileInfo(failed).absoluteFilePath();
    QString candidate = home.filePath(base + QStringLiteral(".wav"));
    for (int n = 2; QFileInfo::exists(candidate) || candidate == target; ++n)
        candidate = home.filePath(QStringLiteral("%1 (%2).wav").arg(base).arg(n));
    return candidate;
}

// Saves and closes the recording; fileName follows the file if it had to go
// elsewhere. Everything the user should know is said in one message.
void FinishRecording(QString &fileName, bool quiet)
{
    QString reply;
    QStringList notes;
    if (!s_session.failure.isEmpty())
        notes << tr("The recording stopped: %1").arg(s_session.failure);

    if (WaveSendString(SaveCommand(fileName), &reply, kReplyLength) == kWaveOk) {
        if (!s_session.failure.isEmpty())
            notes << tr("What was recorded until then is saved as %1.").arg(Native(fileName));
    } else {
        const QString why = WaveDevice::instance().lastError();
        const QString fallback = FallbackFileName(fileName);
        if (WaveSendString(SaveCommand(fallback), &reply, kReplyLength) == kWaveOk) {
            notes << tr("The recording could not be saved as %1 (%2). It is saved as %3 instead.")
                         .arg(Native(fileName), why, Native(fallback));
            fileName = fallback;
        } else {
            notes << tr("The recording could not be saved as %1 (%2), nor as %3 (%4).")
                         .arg(Native(fileName), why, Native(fallback), WaveDevice::instance().lastError());
        }
    }
    WaveSendString(kCmdClose, &reply, kReplyLength);
    const QString kept = WaveDevice::instance().keptFile();
    if (!kept.isEmpty())
        notes << tr("The sound is kept in %1.").arg(Native(kept));
    const double dropped = WaveDevice::instance().droppedSeconds();
    if (dropped > 0)
        notes << tr("The disk did not keep up with the recording: %1 seconds of sound are missing from it.")
                     .arg(QLocale().toString(dropped, 'f', dropped < 1 ? 2 : dropped < 10 ? 1 : 0));

    s_session = {};
    if (!notes.isEmpty())
        Tell(notes.join(QLatin1Char(' ')), quiet);
}

// Delivers what is pending, or waits for the next event (at most kPassMs,
// which the pass timer guarantees).
void DeliverEvents()
{
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
}

} // namespace

QString FormatCommand()
{
    bool ok = false;
    const short bits = RecordBits.toShort(&ok);
    return QStringLiteral("set recsound time format ms bitspersample ") + QString::number(ok ? bits : 16)
           + QStringLiteral(" channels 2 bytespersec 22500  samplespersec ") + RecordSampleRate;
}

QString SaveCommand(const QString &fileName)
{
    return QStringLiteral("save recsound ") + fileName;
}

void RecordWave(QString &fileName)
{
    static const bool hooked = [] {
        AddShutdownHook(&FinishRecordingForShutdown);
        return true;
    }();
    (void)hooked;

    frmRecord::instance()->cmdRecord->setEnabled(false);

    // Known before the recording opens, so its samples go beside the file and
    // saving them is a rename.
    WaveDevice::instance().setIntendedFileName(fileName);
    WaveDevice::instance().setCaptureSource(ReadRecordSource());
    QString reply;
    std::int32_t result = WaveSendString(kCmdOpen, &reply, kReplyLength);
    if (result == kWaveOk)
        result = WaveSendString(FormatCommand(), &reply, kReplyLength);
    if (result == kWaveOk)
        result = WaveSendString(kCmdRecord, &reply, kReplyLength);
    if (result != kWaveOk) {
        // Nothing was captured and nothing is written; no time is counted.
        const QString why = WaveDevice::instance().lastError();
        WaveSendString(kCmdClose, &reply, kReplyLength);
        Tell(tr("The recording could not start: %1").arg(why), false);
        return;
    }

    Recording = true;
    StartSeconds = WholeSeconds(RecordClockSeconds());
    s_session = {true, fileName, {}};

    QTimer pass;
    pass.start(kPassMs);
    while (Recording) {
        UpdateRecordStatus();
        if (Recording)
            DeliverEvents();
    }
    pass.stop();

    // The shutdown hook may have saved it already, from inside the loop.
    if (!s_session.active)
        return;
    FinishRecording(fileName, false);
}

void UpdateRecordStatus()
{
    frmRecord *form = frmRecord::instance();
    form->lblTime->setText(ElapsedTimeText());

    if (WaveSendString(kCmdTimeFormat) != kWaveOk) {
        Recording = false;
        s_session.failure = WaveDevice::instance().lastError();
    }
    QString status;
    if (WaveSendString(kCmdStatus, &status, kStatusLength) != kWaveOk) {
        Recording = false;
        s_session.failure = WaveDevice::instance().lastError();
    }
    bool ok = false;
    const qint64 bytes = status.toLongLong(&ok);
    if (ok)
        form->lblSize->setText(SizeText(bytes));
}

void FinishRecordingForShutdown()
{
    if (!s_session.active)
        return;
    Recording = false;
    QString fileName = s_session.fileName;
    FinishRecording(fileName, true);
}

