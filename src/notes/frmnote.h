#pragma once

// The Note View: shows the note text that the keyboard writes, plays it back
// through the keyboard at three tempos, saves it to and opens it from note
// files. Created hidden on first reference; Close only hides it, so the text
// lives as long as the program.

#include "app/kit/commondialog.h"
#include "notes/noteexport.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <array>
#include <cstdint>

class QLabel;
class QPushButton;
class QRadioButton;
class QTimer;
class NoteText;
class NoteTextView;

class frmNote : public QWidget
{
    Q_OBJECT
public:
    static frmNote *instance(); // creates it hidden and loads it on the first call
    static bool exists();
    ~frmNote() override;

    // The key press hook: " " and the symbol at the end of the note text.
    void appendNoteSymbol(const QString &symbol);

    QLabel *Label1 = nullptr;
    QLabel *Label2 = nullptr;
    NoteTextView *RTF = nullptr;
    QPushButton *cmdOpen = nullptr;
    QPushButton *cmdSave = nullptr;
    QPushButton *cmdPlay = nullptr;
    QPushButton *cmdStop = nullptr;
    QPushButton *cmdClear = nullptr;
    QPushButton *cmdClose = nullptr;
    QPushButton *cmdExport = nullptr; // in the title row, above the column of buttons
    std::array<QRadioButton *, 3> optTempo{};
    QTimer *Timer1 = nullptr; // step
    QTimer *Timer2 = nullptr; // release
    QTimer *Timer3 = nullptr; // end watcher
    CommonDialog cdlg;
    // Export's own dialog, so that Open's "the name chosen last" stays Open's
    // and Save's.
    CommonDialog cdlgExport;

    NoteText &note() const;

    // Start of the token being selected, and the key read from it
    // (kNoKey for a silent step).
    qsizetype TokenStart = 0;
    std::int16_t PlayKey = 50;

    enum class PlayState { Idle, Waiting, Holding };
    PlayState playState() const;

    void SelectToken();
    void TokenToKey();
    void LoadTempo();
    void SaveTempo();

    void cmdOpen_Click();
    // What Open does with the file it is given: the file's text in place of
    // the selection, as one step to undo; a file that cannot be read is told
    // and changes nothing.
    void OpenNoteFile(const QString &path);
    void cmdSave_Click();
    void cmdPlay_Click();
    void cmdStop_Click();
    void cmdClear_Click();
    void cmdClose_Click();
    void cmdExport_Click();
    void optTempo_Click(int index);
    void Timer1_Timer();
    void Timer2_Timer();
    void Timer3_Timer();

    // Where Open starts: the sample tunes shipped with the program.
    static QString tunesFolder();

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    frmNote();
    void Form_Load();
    void ApplyLanguageOnLoad();
    void StopPlayback();
    ExportResult ExportWave(const NotePerformance &performance, const QString &path, QString &error);
};
