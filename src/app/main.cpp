#include "app/frmutama.h"
#include "app/kit/globals.h"
#include "midi/modmidi.h"

#include <QApplication>
#include <QMessageBox>
#include <QSocketNotifier>

#include <sys/socket.h>
#include <unistd.h>

#include <csignal>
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

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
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

    CloseOnSignals();
    // The window is shown without waiting for the sound system and the
    // SoundFont; a key pressed meanwhile sounds once the synthesizer is there.
    SetSynthOpensInBackground(true);
    // Losing the display ends the process through exit(); save and close first.
    std::atexit(RunShutdownOnProcessExit);

    if (!frmUtama::instance()->Form_Load())
        return 0;
    return QApplication::exec();
}
