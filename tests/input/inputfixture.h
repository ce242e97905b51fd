#pragma once

// The piano loaded on a collecting MIDI port, shown and holding the
// keyboard, with the computer keyboard's choices at their defaults; and key
// events by keycode, as the window system hands them to the piano's window.

#include "app/frmutama.h"
#include "app/keyimage.h"
#include "app/kit/globals.h"
#include "common/exitstandin.h"
#include "common/recordingports.h"
#include "common/testsupport.h"
#include "input/keyboardinput.h"
#include "input/midiinput.h"
#include "midi/modmidi.h"
#include "notes/frmnote.h"
#include "notes/notetext.h"
#include "settings/modregistry.h"
#include "settings/settingstable.h"
#include "app/pianoinput.h"

#include <QApplication>
#include <QKeyEvent>
#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>

// XKB keycodes of a PC keyboard (evdev code + 8).
namespace Keycode {
constexpr KeyCode Z = 52, S = 39, X = 53, Q = 24, Digit2 = 11, Left = 113, Right = 114, F1 = 67, A = 38;
}

inline void SendKey(QWidget *window, QEvent::Type type, KeyCode code, bool autoRepeat = false,
                    Qt::KeyboardModifiers modifiers = {})
{
    QKeyEvent event(type, Qt::Key_unknown, modifiers, code, 0, 0, QString(), autoRepeat);
    QWindow *handle = window->windowHandle();
    ASSERT_NE(handle, nullptr);
    QApplication::sendEvent(handle, &event);
}

inline void PressKey(QWidget *window, KeyCode code, bool autoRepeat = false)
{
    SendKey(window, QEvent::KeyPress, code, autoRepeat);
}

// Releases the key and lets its grace for a repeat run out.
inline void ReleaseKey(QWidget *window, KeyCode code)
{
    SendKey(window, QEvent::KeyRelease, code);
    QTest::qWait(KeyboardInput::kReleaseGraceMs + 30);
}

class PianoFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SetSynthAudioOutput(false);
        SetMidiPortSource(ports);
        RegWriteString(kKeyMidiDevice, QStringLiteral("Index"), QStringLiteral("1"));
        // No MIDI keyboard plays into these tests unless one asks.
        RegWriteString(Setting::kKeyMidiInput, QStringLiteral("Input"), QStringLiteral("0"));
        piano = frmUtama::instance();
        ASSERT_TRUE(piano->Form_Load());
        piano->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(piano));
        ports->log->sent.clear();
    }

    void TearDown() override
    {
        KeyboardInput::instance()->releaseAll();
        MidiInput::stopIfRunning();
        SetMidiPortSource(nullptr);
    }

    QString noteText() const { return frmNote::instance()->note().text(); }

    TempSettings settings;
    ErrorBoxCatcher errors;
    const ExitStandIn exit{[] {}};
    std::shared_ptr<RecordingPorts> ports = std::make_shared<RecordingPorts>();
    frmUtama *piano = nullptr;
};
