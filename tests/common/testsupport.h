#pragma once

#include "app/kit/globals.h"

#include <QByteArray>
#include <QDir>
#include <QList>
#include <QObject>
#include <QPoint>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QUrl>

#include <ostream>
#include <vector>

class QWidget;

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
    std::vector<BoxReturn> returns;
};

// Who receives a press sent by PressDrags.
enum class PressTarget
{
    Window,          // the window itself, whatever lies at the point
    WidgetUnderPoint // the widget there, as the window system delivers it
};

// Presses `button` at `at` (a point of `window`) and releases it there, and
// tells whether the press had set Dragging. Dragging is not cleared first:
// a drag that a release failed to end shows in the next press.
bool PressDrags(QWidget *window, QPoint at, Qt::MouseButton button = Qt::LeftButton,
                PressTarget target = PressTarget::Window);

// A file's bytes, or "<unreadable>" when it cannot be read.
QByteArray ReadBytes(const QString &path);
// Writes bytes to a file; a failure to open it fails the test.
void WriteBytes(const QString &path, const QByteArray &bytes);

// Stands in for a full disk while it lives: this process's writes past
// `bytes` in any file fail (with SIGXFSZ ignored, as an error, not a signal).
// The old limit and handler come back at the end of the scope.
class FileSizeLimit
{
public:
    explicit FileSizeLimit(unsigned long long bytes);
    ~FileSizeLimit();
    FileSizeLimit(const FileSizeLimit &) = delete;
    FileSizeLimit &operator=(const FileSizeLimit &) = delete;
    // Whether the limit was set; a test should assert it.
    bool active() const { return m_active; }

private:
    unsigned long long m_oldSoft = 0;
    unsigned long long m_oldHard = 0;
    void (*m_oldHandler)(int) = nullptr;
    bool m_active = false;
};

// Deletes the one window of its kind, if it was made.
template <class W>
void DeleteIfThere()
{
    if (W::exists())
        delete W::instance();
}

// An environment variable set for as long as this lives, then as it was.
class EnvironmentValue
{
public:
    EnvironmentValue(const char *name, const QByteArray &value)
        : m_name(name), m_had(qEnvironmentVariableIsSet(name)), m_old(qgetenv(name))
    {
        qputenv(name, value);
    }
    ~EnvironmentValue()
    {
        if (m_had)
            qputenv(m_name, m_old);
        else
            qunsetenv(m_name);
    }

private:
    const char *m_name;
    bool m_had;
    QByteArray m_old;
};

// Everything in a folder, hidden entries too: what a write left behind.
inline QStringList FolderEntries(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
}

// Failures show texts as text.
inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

// The text stored under a value name of a key; empty when there is none.
QString Stored(const QString &key, const QString &name);

// Lets closed windows finish going away (runs the deletes they left behind)
// and counts the top-level windows of the class that remain.
int WindowsLeft(const char *className);

// Whether the window class W, once closed, is gone: no instance and no
// window of the class left.
template <class W>
bool ClosedAndGone()
{
    const int left = WindowsLeft(W::staticMetaObject.className());
    return left == 0 && !W::exists();
}

// Catches the file locations the program hands to the desktop to open, for
// the life of the object, in place of the desktop's own applications.
class UrlCatcher : public QObject
{
    Q_OBJECT
public:
    UrlCatcher();
    ~UrlCatcher() override;
    QList<QUrl> urls;

public slots:
    void open(const QUrl &url) { urls << url; }
};
