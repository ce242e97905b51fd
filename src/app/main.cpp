#include "app/artwork.h"
#include "app/commandline.h"
#include "app/frmmenu.h"
#include "app/frmutama.h"
#include "app/kit/globals.h"
#include "app/singleinstance.h"
#include "midi/modmidi.h"
#include "recording/leftovers.h"

#include <QApplication>
#include <QDir>
#include <QMessageBox>
#include <QPushButton>
#include <QSocketNotifier>
#include <QThreadPool>
#include <QTimer>

#include <sys/socket.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>

namespace {

int s_signalPipe[2] = {-1, -1};

void OnSignal(int)
{
    const char byte = 1;
    [[maybe_unused]] const auto n = ::write(s_signalPipe[1], &byte, 1);
}

// The session ending (SIGTERM, SIGHUP) or Ctrl+C closes the piano the same way
// the window manager's close does, so a running recording is saved and the
// MIDI output closed.
void CloseOnSignals()
{
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, s_signalPipe) != 0)
        return;
    auto *notifier = new QSocketNotifier(s_signalPipe[0], QSocketNotifier::Read, qApp);
    QObject::connect(notifier, &QSocketNotifier::activated, qApp, [] {
        char byte;
        [[maybe_unused]] const auto n = ::read(s_signalPipe[0], &byte, 1);
        frmUtama::instance()->close();
    });
    struct sigaction sa = {};
    sa.sa_handler = OnSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    for (int sig : {SIGTERM, SIGHUP, SIGINT})
        sigaction(sig, &sa, nullptr);
}

// How long a later start waits for the running instance to take its files;
// one that is still starting may need a moment before it listens.
constexpr int kHandOverTimeoutMs = 10000;

// Read with an application object that needs no display, so that --help and
// --version answer anywhere; it is gone before the piano's is made. A start
// without arguments, the usual one from the desktop, needs none.
CommandLine ReadOwnCommandLine(int argc, char **argv)
{
    if (argc <= 1)
        return {};
    QCoreApplication core(argc, argv);
    return ReadCommandLine(QCoreApplication::arguments(), QDir::currentPath());
}

} // namespace

int main(int argc, char **argv)
{
    const CommandLine line = ReadOwnCommandLine(argc, argv);
    if (!line.run) {
        std::fputs(line.out.toLocal8Bit().constData(), stdout);
        std::fputs(line.err.toLocal8Bit().constData(), stderr);
        return line.exitCode;
    }
    // A piano runs already: this start ends, handing it the files if any,
    // before anything of a window is made.
    if (!AcquireInstanceLock()) {
        if (line.files.isEmpty())
            return 0;
        QString error;
        if (HandFilesToRunningInstance(line.files, kHandOverTimeoutMs, error))
            return 0;
        std::fprintf(stderr, "ondavel: Ondavel runs already but did not take the files: %s\n",
                     error.toLocal8Bit().constData());
        return 1;
    }

    QApplication app(argc, argv);
    // On the other core while this one builds the window.
    QThreadPool::globalInstance()->start(&Artwork::PrepareFirstFrame);
    QApplication::setApplicationName(QStringLiteral("Ondavel"));
    QApplication::setOrganizationName(QStringLiteral("Plunvex"));
    QApplication::setDesktopFileName(QStringLiteral("org.plunvex.Ondavel"));

    ShowErrorBox = [](const QString &text, const QString &title, BoxReturn returns) {
        QWidget *over = QApplication::activeModalWidget();
        if (!over)
            over = QApplication::activeWindow();
        if (!over && frmUtama::exists() && frmUtama::instance()->isVisible())
            over = frmUtama::instance();
        if (returns == BoxReturn::AfterOk) {
            QMessageBox box(QMessageBox::Critical, title, text, QMessageBox::Ok, over);
            box.exec();
            return;
        }
        auto *box = new QMessageBox(QMessageBox::Warning, title, text, QMessageBox::Ok, over);
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->setModal(false);
        box->show();
    };

    AskUser = [](const QString &text, const QString &title, const QStringList &answers) {
        QWidget *over = frmUtama::exists() && frmUtama::instance()->isVisible() ? frmUtama::instance() : nullptr;
        QMessageBox box(QMessageBox::Question, title, text, QMessageBox::NoButton, over);
        // The first answer is the one that loses nothing: the default, and
        // what Escape or closing the box gives.
        QList<QAbstractButton *> buttons;
        for (const QString &answer : answers)
            buttons << box.addButton(answer, buttons.isEmpty() ? QMessageBox::AcceptRole
                                                               : QMessageBox::DestructiveRole);
        if (!buttons.isEmpty()) {
            box.setDefaultButton(qobject_cast<QPushButton *>(buttons.first()));
            box.setEscapeButton(buttons.first());
        }
        box.exec();
        return static_cast<int>(buttons.indexOf(box.clickedButton()));
    };

    CloseOnSignals();
    // The window is shown without waiting for the sound system and the
    // SoundFont; a key pressed meanwhile sounds once the synthesizer is there.
    SetSynthOpensInBackground(true);
    // Losing the display ends the process through exit(); save and close first.
    std::atexit(RunShutdownOnProcessExit);

    // The one piano listens for files from later starts from the start, and
    // opens them, with its own, once it is up.
    StartFileChannel();
    OpenFilesWhenReady(line.files);

    if (!frmUtama::instance()->Form_Load())
        return 0;
    QMetaObject::invokeMethod(&app, [] { SetFileOpener(OpenInNoteView); }, Qt::QueuedConnection);
    // Recordings a crash left behind are offered once the piano is up.
    QTimer::singleShot(0, qApp, &OfferLeftoverTakes);
    return QApplication::exec();
}
