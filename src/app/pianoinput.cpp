/*
 * Connects the piano window to keyboard and MIDI playing. An event filter on the window passes key
 * presses and releases to KeyboardInput by native scan code, and releases every held key when the
 * window loses input. KeyboardInput's signals refresh the key labels, repaint the board for the
 * sustain pedal, and show every key released on panic. MIDI input starts only after both start()
 * and firstFrameShown() have been called, in either order.
 */
#include "app/pianoinput.h"

#include "app/frmutama.h"
#include "app/keyimage.h"
#include "input/keyboardinput.h"
#include "input/midiinput.h"
#include "midi/notenames.h"

#include <QEvent>
#include <QKeyEvent>
#include <QStringList>

#include <utility>

namespace {

// "C♯4" as "C♯" over "4": two short lines fit a key cap where one long
// does not.
QStringList noteNameLines(int key)
{
    const QString name = KeyNoteName(key, CurrentNoteNaming());
    // Trailing digits and minus signs are cut off as the octave: "C♯4" splits into "C♯" and "4",
    // "A-1" into "A" and "-1", and a name with no octave leaves the second line empty.
    qsizetype digits = name.size();
    while (digits > 0 && (name[digits - 1].isDigit() || name[digits - 1] == QLatin1Char('-')))
        --digits;
    return {name.left(digits), name.mid(digits)};
}

} // namespace

PianoInput::PianoInput(frmUtama *piano)
    : QObject(piano)
    , m_piano(piano)
{
    piano->installEventFilter(this);
    KeyboardInput *input = KeyboardInput::instance();
    connect(input, &KeyboardInput::changed, this, &PianoInput::updateLabels);
    connect(input, &KeyboardInput::sustainChanged, piano, [piano] { piano->imgBoard->update(); });
    connect(input, &KeyboardInput::panicked, piano, [piano] {
        for (int k = 0; k < frmUtama::kKeyCount; ++k)
            piano->showKeyReleased(k);
    });
}

void PianoInput::start()
{
    KeyboardInput::instance()->load();
    MidiInput::instance()->load();
    // If the frame is already up, MIDI starts now; otherwise the request is kept for
    // firstFrameShown.
    if (m_frameShown)
        MidiInput::instance()->start();
    else
        m_midiWanted = true;
}

void PianoInput::firstFrameShown()
{
    m_frameShown = true;
    // The exchange clears the request as it reads it, so one start() leads to at most one
    // MidiInput start here.
    if (std::exchange(m_midiWanted, false))
        MidiInput::instance()->start();
}

void PianoInput::stop()
{
    MidiInput::stopIfRunning();
}

void PianoInput::updateLabels()
{
    const KeyboardInput *input = KeyboardInput::instance();
    for (int k = 0; k < frmUtama::kKeyCount; ++k) {
        QStringList lines;
        QString text;
        switch (input->labels()) {
        case KeyLabels::NoteNames:
            lines = noteNameLines(k);
            // Only note names carry a one-line text, the two lines joined again. Computer keys
            // give lines alone, and Off leaves both empty, which clears the label.
            text = lines.join(QString());
            break;
        case KeyLabels::ComputerKeys:
            lines = KeyCapNamesOf(input->map(), k);
            break;
        case KeyLabels::Off:
            break;
        }
        m_piano->key(k)->setLabel(lines, text);
    }
}

bool PianoInput::eventFilter(QObject *watched, QEvent *event)
{
    // Only the window's own events are looked at; everything else passes on untouched.
    if (watched != m_piano)
        return false;
    KeyboardInput *input = KeyboardInput::instance();
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease: {
        auto *key = static_cast<QKeyEvent *>(event);
        const auto code = static_cast<KeyCode>(key->nativeScanCode());
        // With a modifier held the key is a shortcut, not a note.
        const bool plain = (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) == 0;
        // Only presses are held back by a modifier. Releases always go to the input, so a note
        // pressed before Ctrl went down is still released.
        const bool taken = event->type() == QEvent::KeyPress
            ? plain && input->keyPress(code, key->isAutoRepeat(), key->timestamp())
            : input->keyRelease(code, key->isAutoRepeat(), key->timestamp());
        if (taken)
            event->accept();
        // A taken key ends here; an untaken one goes on to the window, for example as a shortcut.
        return taken;
    }
    case QEvent::WindowDeactivate:
    case QEvent::FocusOut:
    case QEvent::Hide:
    case QEvent::WindowBlocked:
        // Key releases would no longer reach this window, so every held note is let go now rather
        // than left sounding.
        input->releaseAll();
        break;
    // Back from a dialog, which may have changed the language or the base
    // key the note names follow.
    case QEvent::WindowActivate:
    case QEvent::WindowUnblocked:
        updateLabels();
        break;
    default:
        break;
    }
    return false;
}
