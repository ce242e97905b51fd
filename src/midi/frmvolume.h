#pragma once

// The Volume Control dialog: the MIDI channel and the note-on velocity as two
// bars stepped by "+" and "-". OK saves both and makes them current; nothing
// here sends a MIDI message.

#include <QDialog>

#include <array>

class QLabel;
class QProgressBar;
class QPushButton;

class frmVolume : public QDialog
{
    Q_OBJECT
public:
    // Created hidden on the first call, which runs the load (and so puts the
    // saved channel and velocity into effect). Destroyed by OK or Cancel.
    static frmVolume *instance();
    static bool exists();

    // Controls by their design names; the language module sets captions
    // through them. Arrays are numbered 0 (channel row) and 2 (velocity row);
    // member 1 does not exist.
    QLabel *Label1 = nullptr;
    std::array<QLabel *, 3> lblOption{};
    std::array<QLabel *, 3> lblStatus{};
    std::array<QPushButton *, 3> cmdMin{};
    std::array<QPushButton *, 3> cmdPlus{};
    QProgressBar *PBChannel = nullptr;
    QProgressBar *PBVolume = nullptr;
    QPushButton *cmdOk = nullptr;
    QPushButton *cmdCancel = nullptr;

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    frmVolume();
    void Form_Load();
    void ApplyLanguageOnLoad();
    void LoadVolumeSettings();
    void RefreshStatus();

    void cmdPlus_Click(int index);
    void cmdMin_Click(int index);
    void cmdOk_Click();
    void cmdCancel_Click();

    QProgressBar *barOfRow(int index) const;
};
