#pragma once

// The Record Control: records the sound input into a wave file, plays the file
// back, and shows the time and size as it goes. Modeless and borderless;
// dragged by its background.

#include "recording/capturesources.h"

#include <QAbstractButton>
#include <QPixmap>
#include <QWidget>

#include <array>
#include <memory>

class CommonDialog;
class QGroupBox;
class QLabel;
class QAction;
class QLineEdit;
class QMenu;
class QPushButton;
class QTimer;
class WavePlayer;

// A picture that acts on a click (the close picture): a picture box that
// takes the mouse, greyed while disabled.
class PictureButton : public QAbstractButton
{
    Q_OBJECT
public:
    PictureButton(const QPixmap &picture, QWidget *parent);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QPixmap m_picture;
};

// Shows the record source chosen, and opens the choice of sources below it:
// small, in the manner of a frame's caption.
class SourceButton : public QAbstractButton
{
    Q_OBJECT
public:
    explicit SourceButton(QWidget *parent);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
};

class frmRecord : public QWidget
{
    Q_OBJECT
public:
    // Created hidden, and loaded, on the first call.
    static frmRecord *instance();
    static bool exists();
    ~frmRecord() override;

    QWidget *Shape1 = nullptr;
    PictureButton *picClose = nullptr;
    QGroupBox *Frame3 = nullptr;
    QPushButton *cmdRecord = nullptr;
    QPushButton *cmdPlay = nullptr;
    QPushButton *cmdStop = nullptr;
    QGroupBox *Frame2 = nullptr;
    std::array<QLabel *, 2> Label4{};
    QLabel *lblTime = nullptr;
    QLabel *lblSize = nullptr;
    QGroupBox *Frame1 = nullptr;
    QLineEdit *txtFileName = nullptr;
    QPushButton *cmdChoose = nullptr;
    QTimer *Timer1 = nullptr;
    // Where the recording's sound comes from: above the Record button, a
    // caption, the source chosen, and its menu of the three sources.
    QLabel *lblSource = nullptr;
    SourceButton *cmdSource = nullptr;
    QMenu *mnuSource = nullptr;
    std::array<QAction *, 3> mnuSourceItem{}; // by RecordSource
    std::unique_ptr<CommonDialog> cdlg;
    std::unique_ptr<WavePlayer> MMC;

    // The window started a recording that has not been stopped yet.
    bool IsRecording = false;

    void cmdRecord_Click();
    void cmdStop_Click();
    void cmdPlay_Click();
    void cmdChoose_Click();
    void picClose_Click();
    void Timer1_Timer();
    void cmdSource_Click();
    void mnuSource_Click(RecordSource source);
    // The source the next recording takes, as stored, or as the output
    // decides when none is.
    void ShowRecordSource();

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    frmRecord();
    void Form_Load();
    void LoadRecordFormat();
    void ApplyLanguageOnLoad();
    void StartPlayback();
    void StopPlayback();
    void makeDefault(QPushButton *button);
    void ShowSourceChoice();
};
