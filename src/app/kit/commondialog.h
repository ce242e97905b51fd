#pragma once

// The program's file dialog, in the manner of a common dialog control:
// FileName and Filter ("Description|*.ext|...") stay between showings, and a
// Cancel leaves FileName as it was.

#include <QString>

#include <functional>

class QWidget;

class CommonDialog
{
public:
    QString FileName;
    QString Filter;
    // Added to a typed name that has no extension; empty: the name is taken
    // exactly as typed.
    QString DefaultExt;
    // Whether Save asks before a chosen name replaces an existing file.
    bool ConfirmOverwrite = true;
    // The filter offered first (1 is the first of Filter) and, once a file
    // is chosen, the one the user had chosen.
    int FilterIndex = 1;
    // Save: a name typed without an extension takes the chosen filter's
    // (before the overwrite question, so that asks about the name written).
    bool ExtensionFromFilter = false;

    // Shows the dialog over `parent` and waits for it. It starts in
    // `initDir`, or without one where the last chosen file lies; a FileName
    // already held is offered again, in its own folder. The chosen path goes
    // into FileName. Returns whether the user chose a file (false on Cancel).
    bool ShowOpen(QWidget *parent, const QString &initDir = {});
    bool ShowSave(QWidget *parent, const QString &initDir = {});

    enum class Mode { Open, Save };
    // Tests answer in place of the user (no dialog is shown): the stand-in
    // sees the dialog as it would be shown and answers the chosen path, or
    // an empty string for Cancel; it may set FilterIndex to the filter the
    // user chose. An empty function brings the real dialog back.
    using StandIn = std::function<QString(CommonDialog &dialog, Mode mode, const QString &initDir)>;
    static void setStandIn(StandIn standIn);

private:
    bool show(QWidget *parent, Mode mode, const QString &initDir);

    QString m_lastFolder;
};
