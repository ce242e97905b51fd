#pragma once

// The "Keyboard and MIDI Input" window: the piano with the computer keys that
// play each key, where a click on a piano key and a press of a computer key
// assigns it; the octave keys, the default map, the labels on the piano's
// keys, velocity by where a key is clicked, and the MIDI input. Modeless and
// borderless; while it has the keyboard and no piano key waits for a
// computer key, the computer keys play as they do on the piano.

#include <QWidget>

#include <array>

class QAction;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;
class InputPiano;

class frmInput : public QWidget
{
    Q_OBJECT
public:
    // Created hidden, and loaded, on the first call.
    static frmInput *instance();
    static bool exists();
    ~frmInput() override;

    QLabel *lblTitle = nullptr;
    QPushButton *picClose = nullptr;
    InputPiano *picPiano = nullptr;
    QLabel *lblHint = nullptr;
    QLabel *lblKey = nullptr;
    QPushButton *cmdReset = nullptr;
    QGroupBox *fraOctave = nullptr;
    QLabel *lblOctaveDown = nullptr;
    QLabel *lblOctaveUp = nullptr;
    QPushButton *cmdOctaveDown = nullptr;
    QPushButton *cmdOctaveUp = nullptr;
    QGroupBox *fraLabels = nullptr;
    std::array<QRadioButton *, 3> optLabels{};
    QCheckBox *chkVelocity = nullptr;
    QGroupBox *fraMidi = nullptr;
    QComboBox *cmbMidiIn = nullptr;
    QLabel *lblMidiState = nullptr;
    QPushButton *cmdClose = nullptr;
    // Caption holders for texts that are no control's own: the first two
    // entries of the MIDI input list and the word before the connected ports.
    QAction *itmNone = nullptr;
    QAction *itmAll = nullptr;
    QAction *itmConnected = nullptr;

    // The piano key waiting for a computer key, or -1.
    int selectedKey() const { return m_selected; }
    // What waits for a computer key: a piano key, an octave key, or nothing.
    enum class Waiting { Nothing, PianoKey, OctaveDown, OctaveUp };
    Waiting waiting() const { return m_waiting; }

    void picPiano_Click(int key);
    void cmdOctaveDown_Click();
    void cmdOctaveUp_Click();
    void cmdReset_Click();
    void optLabels_Click(int index);
    void chkVelocity_Click();
    void cmbMidiIn_Click();
    void cmdClose_Click();

protected:
    void paintEvent(QPaintEvent *event) override;
    bool event(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;

private:
    frmInput();
    void Form_Load();
    void refresh();
    void fillMidiInputs();
    // What the next computer key is for, and the piano key it would play.
    void waitFor(Waiting what, int key = -1);
    void stopWaiting();
    void PlaceBelowOwner();

    int m_selected = -1;
    Waiting m_waiting = Waiting::Nothing;
    bool m_filling = false;
    bool m_placed = false;
};
