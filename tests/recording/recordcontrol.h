#pragma once

// The Record Control under test: a window made for each test with a target
// file in the test's folder, its recording driven by the generated input,
// every command string and every message kept.

#include "recordingtest.h"

#include "app/kit/commondialog.h"
#include "app/frmutama.h"
#include "exitstandin.h"
#include "privatepulse.h"
#include "app/kit/globals.h"
#include "recording/frmrecord.h"
#include "recording/modrecord.h"
#include "recording/wavedevice.h"
#include "recording/waveplayer.h"
#include "settings/modlanguage.h"
#include "settings/modregistry.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMutexLocker>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <functional>

// The enabled state of cmdRecord, cmdPlay, cmdStop, cmdChoose, picClose, and
// which button is the default, as the state table writes them.
struct Row
{
    bool record, play, stop, choose, close;
    const char *defaultButton;

    bool operator==(const Row &o) const
    {
        return record == o.record && play == o.play && stop == o.stop && choose == o.choose && close == o.close
               && std::string(defaultButton) == o.defaultButton;
    }
};

inline void PrintTo(const Row &r, std::ostream *os)
{
    *os << "record " << r.record << " play " << r.play << " stop " << r.stop << " choose " << r.choose << " close "
        << r.close << " default " << r.defaultButton;
}

inline const Row kCreated{true, false, false, true, true, "record"};
inline const Row kRecordingRow{false, false, true, false, false, "stop"};
inline const Row kStopped{true, true, false, true, true, "stop"};
inline const Row kPlaying{false, false, true, false, true, "stop"};

inline Row RowOf(const frmRecord *w)
{
    const char *def = w->cmdRecord->isDefault() ? "record" : w->cmdStop->isDefault() ? "stop"
                                                         : w->cmdPlay->isDefault() ? "play"
                                                                                   : "none";
    return {w->cmdRecord->isEnabled(), w->cmdPlay->isEnabled(), w->cmdStop->isEnabled(), w->cmdChoose->isEnabled(),
            w->picClose->isEnabled(), def};
}

inline void Pump(int ms)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

class RecordControl : public RecordingTest
{
protected:
    void SetUp() override
    {
        RecordingTest::SetUp();
        WaveDevice::instance().setCommandObserver([this](const QString &c) { commands << c; });
    }

    void TearDown() override
    {
        WaveDevice::instance().setCommandObserver(nullptr);
        CommonDialog::setStandIn(nullptr);
        if (frmRecord::exists())
            delete frmRecord::instance();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        RecordingTest::TearDown();
    }

    frmRecord *window(const QString &file = {})
    {
        frmRecord *w = frmRecord::instance();
        if (!file.isEmpty())
            w->txtFileName->setText(QDir::toNativeSeparators(file));
        return w;
    }

    // Presses Record; `during` runs once the recording has run `ms`, then
    // Stop is pressed. Returns when the Record click has returned.
    void record(frmRecord *w, int ms, const std::function<void()> &during = {})
    {
        QTimer::singleShot(ms, w, [w, during] {
            if (during)
                during();
            if (w->cmdStop->isEnabled())
                w->cmdStop->click();
        });
        w->cmdRecord->click();
    }

    void store(const char *bits, const char *rate)
    {
        RegWriteString(kKeyRecordOption, QStringLiteral("SBits"), QString::fromLatin1(bits));
        RegWriteString(kKeyRecordOption, QStringLiteral("SSample"), QString::fromLatin1(rate));
    }

    // The recorder's messages; each must let the recording loop go on.
    void expectOneMessage()
    {
        ASSERT_EQ(boxes.texts.size(), 1) << boxes.texts.join(QLatin1Char('\n')).toStdString();
        EXPECT_EQ(boxes.titles, QStringList{kProgramTitle});
        EXPECT_EQ(boxes.returns, std::vector<BoxReturn>{BoxReturn::AtOnce});
    }

    ErrorBoxCatcher boxes;
    QStringList commands;
};
