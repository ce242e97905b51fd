#pragma once

// The Instrument dialog: the General MIDI instrument, the MIDI output and the
// base key. Choose saves all three and puts them into effect at once.

#include <QDialog>
#include <QStringList>

#include <array>

class QLabel;
class QListWidget;
class QPushButton;

class frmInstrument : public QDialog
{
    Q_OBJECT
public:
    // Created hidden on the first call, which runs the load: the lists are
    // filled and the saved choices selected. Destroyed by Choose or Cancel.
    static frmInstrument *instance();
    static bool exists();

    // Controls by their design names; the language module sets captions
    // through them.
    std::array<QLabel *, 3> Label1{};
    QListWidget *lstInstrument = nullptr;
    QListWidget *lstMidi = nullptr;
    QListWidget *lstBaseKey = nullptr;
    QPushButton *cmdChoose = nullptr;
    QPushButton *cmdCancel = nullptr;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    frmInstrument();
    void Form_Load();
    void ApplyLanguageOnLoad();
    void FillInstruments();
    void FillMidiDevices();
    void SelectSavedChoices();

    void cmdChoose_Click();
    void cmdCancel_Click();
    void lstInstrument_MouseMove();
    void lstMidi_MouseMove();
    void lstBaseKey_MouseMove();

    QStringList m_outputs; // as lstMidi lists them
};
