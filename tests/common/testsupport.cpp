/*
 * Helpers shared by the tests. Scoped objects swap in a temporary settings folder, an error-box
 * hook, a file-size limit and a file URL handler, and each undoes its change in its destructor.
 * Plain functions reset the program's globals, send a mouse press and release, read and write
 * whole files, and count the top-level windows still alive.
 */
#include "testsupport.h"

#include "app/kit/globals.h"
#include "settings/modregistry.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QFile>
#include <QMouseEvent>
#include <QWidget>

#include <algorithm>
#include <csignal>
#include <sys/resource.h>

#include <gtest/gtest.h>

TempSettings::TempSettings()
{
    RegUseFolder(m_dir.path());
    // Runs after the store has moved to the empty folder, so a test starts from an empty store and
    // from start values together.
    ResetGlobals();
}

TempSettings::~TempSettings()
{
    RegUseFolder(QString());
}

void ResetGlobals()
{
    MidiDeviceId = MIDI_MAPPER;
    MidiResult = 0;
    LastMidiMessage = 0;
    MidiChannel = 0;
    NoteVelocity = 127;
    BaseKey = 0;
    MidiDeviceCount = 0;
    NotePlaying = false;
    NoteSymbol.clear();
    Recording = false;
    RecordBits = QStringLiteral("16");
    RecordSampleRate = QStringLiteral("44100");
    StartSeconds = 0;
    RecordedLength.clear();
    RegKeyPath.clear();
    RegValue.clear();
    LanguageName.clear();
    LanguageApplied = false;
    Dragging = false;
    DragPoint = {};
}

ErrorBoxCatcher::ErrorBoxCatcher()
{
    // The hook captures this catcher, so the catcher must outlive any code that might show a box;
    // the destructor clears the hook again.
    ShowErrorBox = [this](const QString &text, const QString &title, BoxReturn how) {
        texts << text;
        titles << title;
        returns.push_back(how);
    };
}

ErrorBoxCatcher::~ErrorBoxCatcher()
{
    ShowErrorBox = nullptr;
}

bool PressDrags(QWidget *window, QPoint at, Qt::MouseButton button, PressTarget target)
{
    QWidget *receiver = window;
    if (target == PressTarget::WidgetUnderPoint && window->childAt(at))
        receiver = window->childAt(at);
    const QPoint local = receiver->mapFrom(window, at);
    const QPoint global = window->mapToGlobal(at);
    QMouseEvent press(QEvent::MouseButtonPress, local, global, button, button, Qt::NoModifier);
    QCoreApplication::sendEvent(receiver, &press);
    // Read between the press and the release, because the release may clear Dragging again.
    const bool dragging = Dragging;
    QMouseEvent release(QEvent::MouseButtonRelease, local, global, button, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(receiver, &release);
    return dragging;
}

QByteArray ReadBytes(const QString &path)
{
    QFile f(path);
    // A marker in place of empty bytes, so an unreadable file never equals an expected empty file.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

void WriteBytes(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    // As with any ASSERT in gtest, a failure returns only from this function; the caller goes on.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

FileSizeLimit::FileSizeLimit(unsigned long long bytes)
{
    rlimit old{};
    if (getrlimit(RLIMIT_FSIZE, &old) != 0)
        return;
    m_oldSoft = old.rlim_cur;
    m_oldHard = old.rlim_max;
    // With SIGXFSZ ignored, a write past the limit fails with an error instead of ending the
    // process.
    m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit tight = old;
    // The soft limit may not exceed the hard one: bytes 1000 with an unlimited hard limit gives
    // 1000, and bytes above a hard limit of 500 gives 500.
    tight.rlim_cur = std::min<rlim_t>(bytes, old.rlim_max);
    m_active = setrlimit(RLIMIT_FSIZE, &tight) == 0;
    // If the limit could not be set, the old handler goes back, so nothing has changed.
    if (!m_active)
        std::signal(SIGXFSZ, m_oldHandler);
}

FileSizeLimit::~FileSizeLimit()
{
    if (!m_active)
        return;
    const rlimit old{static_cast<rlim_t>(m_oldSoft), static_cast<rlim_t>(m_oldHard)};
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, m_oldHandler);
}

QString Stored(const QString &key, const QString &name)
{
    QString text;
    RegReadString(key, name, text);
    return text;
}

int WindowsLeft(const char *className)
{
    // Windows closed with deleteLater only go away here, so they are not counted.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    int n = 0;
    for (const QWidget *w : QApplication::topLevelWidgets())
        n += w->inherits(className) ? 1 : 0;
    return n;
}

UrlCatcher::UrlCatcher()
{
    // Qt calls the slot named open with each file URL the program hands to the desktop.
    QDesktopServices::setUrlHandler(QStringLiteral("file"), this, "open");
}

UrlCatcher::~UrlCatcher()
{
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
}
