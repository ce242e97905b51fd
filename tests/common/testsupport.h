#pragma once

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// An empty settings store in a temporary folder for the life of the object;
// the program state goes back to its start values as well.
class TempSettings
{
public:
    TempSettings();
    ~TempSettings();
    QString folder() const { return m_dir.path(); }

private:
    QTemporaryDir m_dir;
};

// Program state back to what it is when the program starts.
void ResetGlobals();

// Collects the messages that would have been shown in an error box.
class ErrorBoxCatcher
{
public:
    ErrorBoxCatcher();
    ~ErrorBoxCatcher();
    QStringList texts;
    QStringList titles;
};
