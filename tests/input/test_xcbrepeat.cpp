// Auto-repeat on a real X server. Under Xvfb with X's auto-repeat on, a key
// held down arrives as repeated presses, and Qt does not always flag the
// first of them (it can come as a release and a new press a few
// milliseconds apart). Held for two seconds, a key must still sound once.
//
// The test starts its own Xvfb and runs this same executable again on it
// (the xcb platform is chosen as the application starts), as a child that
// shows the piano, holds a key through XTest and counts the note-ons.

#include "inputfixture.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>

#include <unistd.h>

namespace {

const char *const kChildVariable = "ONDAVEL_XCB_REPEAT_CHILD";

bool RunTool(const QString &program, const QStringList &arguments, const QProcessEnvironment &env, int timeoutMs = 10000)
{
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(program, arguments);
    return p.waitForFinished(timeoutMs) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

TEST(XcbAutoRepeat, AKeyHeldTwoSecondsSoundsOnce)
{
    if (qEnvironmentVariableIsSet(kChildVariable))
        GTEST_SKIP() << "this is the child run";
    const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
    const QString xdotool = QStandardPaths::findExecutable(QStringLiteral("xdotool"));
    const QString xset = QStandardPaths::findExecutable(QStringLiteral("xset"));
    if (xvfb.isEmpty() || xdotool.isEmpty() || xset.isEmpty())
        GTEST_SKIP() << "needs Xvfb, xdotool and xset (packages xvfb, xdotool, x11-xserver-utils)";

    // A display number of our own: Xvfb says which it took.
    QProcess server;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    server.setProcessChannelMode(QProcess::SeparateChannels);
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    server.setChildProcessModifier([fd = fds[1]] { ::dup2(fd, 3); });
    server.start(xvfb, {QStringLiteral("-displayfd"), QStringLiteral("3"), QStringLiteral("-screen"), QStringLiteral("0"),
                        QStringLiteral("640x480x24"), QStringLiteral("-nolisten"), QStringLiteral("tcp")});
    ::close(fds[1]);
    if (!server.waitForStarted(5000)) {
        ::close(fds[0]);
        GTEST_SKIP() << "Xvfb did not start";
    }
    char number[32] = {};
    ssize_t got = 0;
    for (int tries = 0; tries < 100 && got <= 0; ++tries) {
        got = ::read(fds[0], number, sizeof number - 1);
        if (got <= 0)
            QTest::qWait(50);
    }
    ::close(fds[0]);
    if (got <= 0) {
        server.kill();
        server.waitForFinished();
        GTEST_SKIP() << "Xvfb named no display";
    }
    const QString display = QStringLiteral(":") + QString::fromLatin1(number).trimmed();
    env.insert(QStringLiteral("DISPLAY"), display);
    EXPECT_TRUE(RunTool(xset, {QStringLiteral("r"), QStringLiteral("on")}, env));
    // The server's own repeat: after 200 ms, 30 a second.
    EXPECT_TRUE(RunTool(xset, {QStringLiteral("r"), QStringLiteral("rate"), QStringLiteral("200"), QStringLiteral("30")}, env));

    QProcess child;
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QString::fromLatin1(kChildVariable), QStringLiteral("1"));
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=XcbAutoRepeatChild.*"), QStringLiteral("--gtest_also_run_disabled_tests")});
    const bool finished = child.waitForFinished(60000);
    const QString said = QString::fromLocal8Bit(child.readAll());
    server.terminate();
    server.waitForFinished(5000);
    ASSERT_TRUE(finished) << said.toStdString();
    EXPECT_EQ(child.exitCode(), 0) << said.toStdString();
    EXPECT_TRUE(said.contains(QStringLiteral("[  PASSED  ] 1 test"))) << said.toStdString();
}

// The child's half: only run as the child.
TEST(XcbAutoRepeatChild, HoldAKey)
{
    if (!qEnvironmentVariableIsSet(kChildVariable))
        GTEST_SKIP() << "run by XcbAutoRepeat on its own X server";
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    TempSettings settings;
    SetSynthAudioOutput(false);
    auto ports = std::make_shared<RecordingPorts>();
    SetMidiPortSource(ports);
    const ExitStandIn exit([] {});
    RegWriteString(kKeyMidiDevice, QStringLiteral("Index"), QStringLiteral("1"));
    RegWriteString(Setting::kKeyMidiInput, QStringLiteral("Input"), QStringLiteral("0"));
    frmUtama *piano = frmUtama::instance();
    ASSERT_TRUE(piano->Form_Load());
    piano->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(piano, 10000));
    const QString xdotool = QStandardPaths::findExecutable(QStringLiteral("xdotool"));
    const QString window = QString::number(piano->winId());
    // Without a window manager the focus is given by hand.
    QProcess::execute(xdotool, {QStringLiteral("windowfocus"), QStringLiteral("--sync"), window});
    QTest::qWait(200);
    ports->log->sent.clear();

    // xdotool is started and left to run while this event loop takes the
    // events, so a loaded machine delays both alike.
    QProcess hold;
    hold.start(xdotool, {QStringLiteral("keydown"), QStringLiteral("z"), QStringLiteral("sleep"), QStringLiteral("2"),
                         QStringLiteral("keyup"), QStringLiteral("z")});
    ASSERT_TRUE(hold.waitForStarted());
    QElapsedTimer clock;
    clock.start();
    int presses = 0;
    bool wasDown = false;
    qint64 firstDown = -1;
    qint64 firstUp = -1;
    while ((hold.state() != QProcess::NotRunning || wasDown) && clock.elapsed() < 30000) {
        QTest::qWait(5);
        const bool down = piano->keyShowsPressed(0);
        if (down && !wasDown) {
            ++presses;
            firstDown = firstDown < 0 ? clock.elapsed() : firstDown;
        }
        if (!down && wasDown && firstUp < 0)
            firstUp = clock.elapsed();
        wasDown = down;
    }
    QTest::qWait(KeyboardInput::kReleaseGraceMs + 100);
    // Sounding the whole hold: a repeat taken for a release would cut the
    // note at the first repeat, 200 ms in. (Seen from here, on a loaded
    // machine the press may show a few hundred ms late.)
    EXPECT_GE(firstUp - firstDown, 1500) << firstDown << " " << firstUp;
    int noteOns = 0;
    int noteOffs = 0;
    for (std::uint32_t m : ports->messages()) {
        noteOns += m == NoteOnMessage(0, 48, 127) ? 1 : 0;
        noteOffs += m == NoteOffMessage(0, 48) ? 1 : 0;
    }
    EXPECT_EQ(noteOns, 1);
    EXPECT_EQ(noteOffs, 1);
    EXPECT_EQ(presses, 1);
    EXPECT_FALSE(piano->keyShowsPressed(0));
    KeyboardInput::instance()->releaseAll();
    SetMidiPortSource(nullptr);
}

} // namespace
