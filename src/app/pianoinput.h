#pragma once

// The piano window's side of playing from the computer keyboard and from
// MIDI keyboards: it hands the window's key events to the keyboard input by
// keycode, releases every held key when the window loses the keyboard (focus
// gone, hidden, a modal dialog opened), puts the key pictures up at panic,
// shows the sustain pedal on the board, and writes the labels into the keys.

#include <QObject>

class frmUtama;

class PianoInput : public QObject
{
    Q_OBJECT
public:
    explicit PianoInput(frmUtama *piano);

    // Reads the keyboard input's choices; the MIDI input starts once the
    // window's first frame is on the screen (firstFrameShown), since looking
    // for MIDI ports would only hold that frame up.
    void start();
    void firstFrameShown();
    // Lets the MIDI sources go (shutdown).
    static void stop();

    void updateLabels();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    frmUtama *m_piano;
    bool m_midiWanted = false;
    bool m_frameShown = false;
};
