#pragma once

// Playing the piano from the computer keyboard, and the choices of the
// "Keyboard and MIDI Input" dialog that the piano window shows (labels on the
// keys, velocity by where a key is clicked). The piano window hands its key
// events here; every note goes through the keyboard port, so that a computer
// key does exactly what a mouse press on its piano key does.
//
// A computer key sounds once however long it is held: auto-repeat is never a
// new note, whether the window system flags the repeats or not. Some X
// servers send a repeat as a release and a new press a few milliseconds
// apart, without the flag; so a release waits a moment (kReleaseGraceMs)
// before it ends the note, and a press of the same key within that moment
// is taken for the repeat it is. Should the program be too busy to see the
// press within that moment, the window system's time stamps still tell:
// a press stamped within kRepeatStampMs of its key's release is a repeat,
// no hand is that fast, and it strikes nothing.

#include "input/keymap.h"

#include <QObject>
#include <QTimer>

#include <map>

enum class KeyLabels
{
    Off = 0,
    NoteNames = 1,
    ComputerKeys = 2,
};

class KeyboardInput : public QObject
{
    Q_OBJECT
public:
    static constexpr int kReleaseGraceMs = 30;
    static constexpr unsigned long kRepeatStampMs = 2;

    static KeyboardInput *instance();

    // Reads the map and the options from the store.
    void load();

    const KeyMap &map() const { return m_map; }
    // Saves and takes effect at once; keys held keep sounding until released.
    void setMap(const KeyMap &map);
    KeyLabels labels() const { return m_labels; }
    void setLabels(KeyLabels labels);
    bool velocityByPosition() const { return m_velocityByPosition; }
    void setVelocityByPosition(bool on);

    // A key event of the piano window, by keycode, with the window system's
    // time stamp in ms (0: none). True when the key is the piano's (mapped,
    // an octave key, space or Escape), so the window takes it.
    bool keyPress(KeyCode code, bool autoRepeat, unsigned long stamp = 0);
    bool keyRelease(KeyCode code, bool autoRepeat, unsigned long stamp = 0);
    // A release is waiting out its grace.
    bool releasePending() const { return !m_releasing.empty(); }

    // Focus lost, the window hidden, a modal dialog opened: every key held
    // is released now, the sustain pedal too.
    void releaseAll();
    // Escape: sustain off, all notes and all sound off on every channel, and
    // the keys held forget their notes (their releases then do nothing).
    // The piano window puts every key picture up.
    void panic();

    bool sustainHeld() const;
    // The piano keys the computer keys hold now.
    QList<int> heldKeys() const;

signals:
    // The map, the octave shift or an option changed: labels are redrawn.
    void changed();
    // The sustain pedal went down or up.
    void sustainChanged(bool down);
    // Escape was pressed; the notes are silenced already.
    void panicked();

private:
    KeyboardInput();
    void endDueReleases();
    void endPress(KeyCode code);

    // What a held computer key pressed: a piano key, or one of these.
    static constexpr int kHeldSustain = -1;
    static constexpr int kHeldNothing = -2; // an octave key, Escape, or a key silenced by panic

    KeyMap m_map = KeyMap::byPosition();
    KeyLabels m_labels = KeyLabels::Off;
    bool m_velocityByPosition = false;
    std::map<KeyCode, int> m_held;
    std::map<KeyCode, qint64> m_releasing; // keycode -> when its release came (monotonic ms)
    std::map<KeyCode, unsigned long> m_releaseStamps; // keycode -> its last release's time stamp
    QTimer m_graceTimer;
};

// The velocity of a click at height y of a key of height h: the Volume at the
// front edge, a quarter of it at the back.
int VelocityAtHeight(double y, double height, int volume);
