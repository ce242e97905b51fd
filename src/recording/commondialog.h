#pragma once

// The file dialog of the Record Control, in the manner of a common dialog
// control: FileName, Filter ("Description|*.ext") and Flags stay between
// showings, and a Cancel leaves FileName as it was.

#include <QString>

#include <functional>

class QWidget;

class CommonDialog
{
public:
    QString FileName;
    QString Filter;
    int Flags = 0;

    // Shows the Save dialog over `parent` and waits for it. A chosen name goes
    // into FileName. Returns false when the dialog could not be shown.
    bool ShowSave(QWidget *parent);

    // Tests answer in place of the user (no dialog is shown); an empty
    // function brings the real dialog back.
    using StandIn = std::function<bool(CommonDialog &)>;
    static void setStandIn(StandIn standIn);
};
