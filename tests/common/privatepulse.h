#pragma once

// A PulseAudio server of the test's own, with a null sink as its default
// output and the sink's monitor as its default input, so that a test may kill
// it and start it again without disturbing any other test. Started as
// scripts/services/pulse.sh starts the test run's one; while the object lives
// PULSE_SERVER points at it. Needs the pulseaudio and pactl programs.

#include <QByteArray>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QTemporaryDir>
#include <QThread>

#include <csignal>
#include <ctime>

// Processor time this process has used so far, in seconds, all threads.
inline double ProcessCpuSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

class PrivatePulse
{
public:
    PrivatePulse()
        : m_hadServer(qEnvironmentVariableIsSet("PULSE_SERVER"))
        , m_oldServer(qgetenv("PULSE_SERVER"))
    {
        for (const char *sub : {"run", "state", "home"})
            QDir().mkpath(m_dir.filePath(QString::fromLatin1(sub)));
        qputenv("PULSE_SERVER", "unix:" + QFile::encodeName(socket()));
    }

    ~PrivatePulse()
    {
        kill();
        if (m_hadServer)
            qputenv("PULSE_SERVER", m_oldServer);
        else
            qunsetenv("PULSE_SERVER");
    }

    // Why no server can be started here; empty when one can.
    static QString missing()
    {
        for (const char *program : {"pulseaudio", "pactl"}) {
            if (QStandardPaths::findExecutable(QString::fromLatin1(program)).isEmpty())
                return QStringLiteral("%1 is not installed").arg(QString::fromLatin1(program));
        }
        return {};
    }

    // Starts the server (again, after kill(), on the same socket) and waits
    // until it answers. Returns what went wrong, or an empty text.
    QString start()
    {
        kill();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), m_dir.filePath(QStringLiteral("home")));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_dir.filePath(QStringLiteral("run")));
        env.insert(QStringLiteral("PULSE_RUNTIME_PATH"), m_dir.filePath(QStringLiteral("run")));
        env.insert(QStringLiteral("PULSE_STATE_PATH"), m_dir.filePath(QStringLiteral("state")));
        env.remove(QStringLiteral("PULSE_SERVER"));
        m_server.setProcessEnvironment(env);
        m_server.setProcessChannelMode(QProcess::MergedChannels);
        m_server.setStandardOutputFile(m_dir.filePath(QStringLiteral("log")), QIODevice::Append);
        m_server.start(QStringLiteral("pulseaudio"),
                       {QStringLiteral("-n"), QStringLiteral("--daemonize=no"), QStringLiteral("--system=false"),
                        QStringLiteral("--use-pid-file=no"), QStringLiteral("--exit-idle-time=-1"),
                        QStringLiteral("--disallow-exit"), QStringLiteral("--disable-shm=true"),
                        QStringLiteral("--log-target=stderr"), QStringLiteral("-L"),
                        QStringLiteral("module-native-protocol-unix socket=%1 auth-anonymous=1").arg(socket()),
                        QStringLiteral("-L"),
                        QStringLiteral("module-null-sink sink_name=ondavel_null "
                                       "sink_properties=device.description=Ondavel-test")});
        if (!m_server.waitForStarted(5000))
            return QStringLiteral("pulseaudio did not start: ") + m_server.errorString();
        QElapsedTimer waited;
        waited.start();
        while (waited.elapsed() < 10000) {
            if (m_server.state() != QProcess::Running)
                return QStringLiteral("pulseaudio ended at once; see ") + m_dir.filePath(QStringLiteral("log"));
            if (QFileInfo::exists(socket()) && pactl({QStringLiteral("info")}))
                break;
            QThread::msleep(50);
        }
        if (!pactl({QStringLiteral("set-default-sink"), QStringLiteral("ondavel_null")})
            || !pactl({QStringLiteral("set-default-source"), QStringLiteral("ondavel_null.monitor")}))
            return QStringLiteral("pulseaudio does not answer");
        return {};
    }

    // Ends the server at once, as a crash would.
    void kill()
    {
        if (m_server.state() == QProcess::NotRunning)
            return;
        ::kill(static_cast<pid_t>(m_server.processId()), SIGKILL);
        m_server.waitForFinished(5000);
    }

    qint64 pid() const { return m_server.processId(); }
    QString socket() const { return m_dir.filePath(QStringLiteral("run/native")); }

private:
    bool pactl(const QStringList &arguments) const
    {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("PULSE_SERVER"), QStringLiteral("unix:") + socket());
        p.setProcessEnvironment(env);
        p.start(QStringLiteral("pactl"), arguments);
        return p.waitForFinished(5000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    }

    QTemporaryDir m_dir;
    QProcess m_server;
    bool m_hadServer;
    QByteArray m_oldServer;
};
