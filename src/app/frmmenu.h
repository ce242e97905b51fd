#pragma once

// Holds the three pop-up menus of the piano window; never shown.

#include <QWidget>

class QAction;
class QMenu;

class frmMenu : public QWidget
{
    Q_OBJECT
public:
    static frmMenu *instance(); // created on first reference, lives until the end
    static bool exists();

    QMenu *mnuMenu = nullptr;
    QMenu *mnuTool = nullptr;
    QMenu *mnuHelp = nullptr;

    QAction *mnuRecord = nullptr;
    QAction *mnuVolume = nullptr;
    QAction *mnuOption = nullptr;
    QAction *mnuExit = nullptr;
    QAction *mnuInstrument = nullptr;
    QAction *mnuNote = nullptr;
    QAction *mnuReadme = nullptr;
    QAction *mnuFHelp = nullptr;
    QAction *mnuAbout = nullptr;
    QAction *mnuKeyboardInput = nullptr; // "Keyboard and MIDI Input", the last of TOOL

    // The menu that label k (0 MENU, 1 TOOL, 2 HELP) opens.
    QMenu *menuForLabel(int k) const;

private:
    frmMenu();
    void mnuRecord_Click();
    void mnuVolume_Click();
    void mnuOption_Click();
    void mnuExit_Click();
    void mnuInstrument_Click();
    void mnuNote_Click();
    void mnuReadme_Click();
    void mnuFHelp_Click();
    void mnuAbout_Click();
    void mnuKeyboardInput_Click();
};

// Opens a file with the desktop's default application, as a file location
// (never through a shell). Returns false on failure; callers stay silent.
bool OpenWithDesktop(const QString &path);

// A note file opened from outside (the command line, the file manager, a
// later start): shows the Note View and opens the file there as its Open does.
void OpenInNoteView(const QString &path);
