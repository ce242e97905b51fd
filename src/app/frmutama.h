#pragma once

// The piano window: start-up, the 41-key keyboard, shutdown.

#include "app/kit/keyboardport.h"
#include "notes/notesymbols.h"

#include <QWidget>

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

class QLabel;
class KeyImage;
class PianoInput;

class frmUtama : public QWidget, public KeyboardPort
{
    Q_OBJECT
public:
    static constexpr int kKeyCount = kPianoKeyCount;

    // The one main window; created (not loaded, not shown) on first call.
    static frmUtama *instance();
    static bool exists();
    ~frmUtama() override;

    // Start-up in order: single instance, MIDI device, sound and recording
    // settings, language, shape, twips per pixel, show. Returns false when
    // another instance runs (the window has then unloaded itself).
    bool Form_Load();

    // Key press and release; the Note View's playback calls these too. A
    // press plays at the Volume unless it brings a velocity of its own (a
    // MIDI keyboard, a click with velocity by position).
    void imgTuts_MouseDown(std::int16_t index, std::int16_t button, std::int16_t shift, float x, float y,
                           std::int16_t velocity = kVolumeVelocity);
    void imgTuts_MouseUp(std::int16_t index, std::int16_t button, std::int16_t shift, float x, float y);

    // The keyboard port: every key played from elsewhere comes here.
    void keyDown(std::int16_t index, std::int16_t button, std::int16_t shift, float x, float y,
                 std::int16_t velocity) override;
    void keyUp(std::int16_t index, std::int16_t button, std::int16_t shift, float x, float y) override;

    static bool isWhiteKey(int index);
    bool keyShowsPressed(int index) const;
    // The released picture, without a note-off (panic has silenced it).
    void showKeyReleased(int index);
    // The computer keyboard, MIDI input, labels and sustain pedal.
    PianoInput *input() const { return m_input; }
    KeyImage *key(int index) const { return imgTuts[static_cast<std::size_t>(index)]; }

    // Index of the last key pressed while no playback ran.
    std::int16_t LastKey = 0;

    // Sets NoteSymbol from LastKey.
    void KeyToSymbol();

    std::array<QLabel *, 3> lblMenu{};
    QWidget *imgBoard = nullptr;

    // Shutdown: the shutdown hooks, close the MIDI output, end the program
    // at once.
    void Form_Unload();
    // What ends the process after shutdown (tests replace it); returns the
    // one it replaces.
    static std::function<void()> setExitFunction(std::function<void()> exitFn);

    // Top-left of the pop-up menu of label k, in the window's pixels: the
    // label's bottom-left corner.
    QPoint menuPosition(int k) const;

signals:
    // The window's first frame is painted and the display has drawn it;
    // what waited for it starts right after.
    void firstFrameShown();

protected:
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    frmUtama();
    void lblMenu_Click(int index);

    std::array<KeyImage *, kKeyCount> imgTuts{};
    PianoInput *m_input = nullptr;
    bool m_firstFrame = true;
    static std::function<void()> s_exitProcess;
};

// Runs the shutdown work (hooks, MIDI close) once, for a process that ends
// without closing the window (the display connection lost, a signal).
void RunShutdownOnProcessExit();

// Reads "Channel", "Volume", "SBits", "SSample", "Base Key" and the saved
// instrument, and selects the instrument on the channel (start-up step 3).
void LoadSoundSettings();
