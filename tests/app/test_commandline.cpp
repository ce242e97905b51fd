/*
 * Checks the command line in two ways. One way starts the built program in a child process with no
 * display and empty XDG folders. The other calls ReadCommandLine directly with a chosen working
 * folder. RunWithoutDisplay collects the exit code and both output streams into an Outcome, and
 * the table-driven test compares that Outcome against each Case. A last test copies the program
 * alone into a temporary bin folder and watches its stderr while it keeps running.
 */
#include "app/commandline.h"
#include "app/kit/version.h"
#include "testsupport.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

const QString kProgram = QStringLiteral(ONDAVEL_EXE);

struct Outcome
{
    // Stays -1 when the child did not finish within the wait or did not exit normally, so no
    // expected code can match by chance.
    int exitCode = -1;
    QString out;
    QString err;
};

// Runs the real program with no display at all and in fresh folders, which
// it must leave empty: an answer on the command line makes no window, no
// settings and no lock. Qt is told to use X11, so a window asked for would
// end the program with an error.
Outcome RunWithoutDisplay(const QStringList &arguments, const QString &folders)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY"})
        env.remove(QString::fromLatin1(name));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    // Each XDG folder is named under the given root but not created, so anything the program
    // writes there appears as a new entry and fails the emptiness check.
    for (const char *name : {"XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR"})
        env.insert(QString::fromLatin1(name), folders + QLatin1Char('/') + QString::fromLatin1(name));
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(kProgram, arguments);
    Outcome run;
    // A timeout after 20 seconds or a crash returns the Outcome untouched, with exitCode -1 and
    // both texts empty.
    if (!p.waitForFinished(20000) || p.exitStatus() != QProcess::NormalExit)
        return run;
    run.exitCode = p.exitCode();
    run.out = QString::fromLocal8Bit(p.readAllStandardOutput());
    run.err = QString::fromLocal8Bit(p.readAllStandardError());
    return run;
}

} // namespace

TEST(CommandLine, AnswersWithoutAWindowTheSoundSystemOrTheSettings)
{
    const QString version = QStringLiteral("Ondavel ") + QLatin1String(kProgramVersion) + QLatin1Char('\n');
    struct Case
    {
        QStringList arguments;
        int exitCode;
        const char *outHas; // nullptr: stdout empty
        const char *errHas; // nullptr: stderr empty
    };
    // Help and version answer with exit code 0 and an unknown option with 2. Qt's own "-platform
    // xcb" is refused too, with the usage on stderr. A file named after --version still yields the
    // version alone.
    const Case cases[] = {
        {{QStringLiteral("--help")}, 0, "Usage:", nullptr},
        {{QStringLiteral("-h")}, 0, "[FILE...]", nullptr},
        {{QStringLiteral("--version")}, 0, "Ondavel 1", nullptr},
        {{QStringLiteral("-v")}, 0, "Ondavel 1", nullptr},
        {{QStringLiteral("--version"), QStringLiteral("tune.nte")}, 0, "Ondavel 1", nullptr},
        {{QStringLiteral("--bogus")}, 2, nullptr, "Unknown option 'bogus'"},
        {{QStringLiteral("-platform"), QStringLiteral("xcb")}, 2, nullptr, "Usage:"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.arguments.join(QLatin1Char(' ')).toStdString());
        QTemporaryDir folders;
        const Outcome run = RunWithoutDisplay(c.arguments, folders.path());
        EXPECT_EQ(run.exitCode, c.exitCode);
        // Comparing emptiness with the null pointer means a nullptr column demands a silent
        // stream, while a text demands a non-empty stream that contains it.
        EXPECT_EQ(run.out.isEmpty(), !c.outHas) << run.out.toStdString();
        EXPECT_EQ(run.err.isEmpty(), !c.errHas) << run.err.toStdString();
        if (c.outHas) {
            EXPECT_TRUE(run.out.contains(QLatin1String(c.outHas))) << run.out.toStdString();
        }
        if (c.errHas) {
            EXPECT_TRUE(run.err.contains(QLatin1String(c.errHas))) << run.err.toStdString();
        }
        // Stricter than contains: a version case must print exactly that one line and nothing
        // more.
        if (c.outHas && QByteArray(c.outHas).startsWith("Ondavel")) {
            EXPECT_EQ(run.out, version);
        }
        EXPECT_TRUE(QDir(folders.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty())
            << QDir(folders.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).join(QLatin1Char(' ')).toStdString();
    }
}

TEST(CommandLine, TheHelpNamesEveryOptionAndTheNoteFile)
{
    // ReadCommandLine takes the arguments with the program name first, plus the folder that
    // relative names resolve against. For help it fills out and leaves run false.
    const CommandLine line = ReadCommandLine({QStringLiteral("ondavel"), QStringLiteral("--help")}, QDir::rootPath());
    EXPECT_FALSE(line.run);
    for (const char *part : {"Usage: ", "-h, --help", "-v, --version", "FILE", "*.nte", "Note View"})
        EXPECT_TRUE(line.out.contains(QLatin1String(part))) << part;
}

TEST(CommandLine, FilesBecomeAbsolutePathsInTheirOrder)
{
    // Relative names join the working folder, ".." and "." are resolved away, and spaces are kept.
    // After "--" a leading dash is part of a file name, so "-d.nte" becomes
    // "/home/ann/notes/-d.nte". The list keeps the order given.
    const CommandLine line = ReadCommandLine({QStringLiteral("ondavel"), QStringLiteral("b.nte"),
                                              QStringLiteral("../tunes/a b.nte"), QStringLiteral("/x/./c.nte"),
                                              QStringLiteral("--"), QStringLiteral("-d.nte")},
                                             QStringLiteral("/home/ann/notes"));
    EXPECT_TRUE(line.run);
    EXPECT_EQ(line.files, (QStringList{QStringLiteral("/home/ann/notes/b.nte"), QStringLiteral("/home/ann/tunes/a b.nte"),
                                       QStringLiteral("/x/c.nte"), QStringLiteral("/home/ann/notes/-d.nte")}));
    const CommandLine none = ReadCommandLine({QStringLiteral("ondavel")}, QStringLiteral("/"));
    EXPECT_TRUE(none.run);
    EXPECT_TRUE(none.files.isEmpty());
}

// A copy of the program alone, without the sound module beside it (a broken
// install), still starts: its output cannot open, which it says as it does
// for any output that cannot, with the reason on stderr, and it goes on and
// ends as it always does.
TEST(SoundModule, APianoWithoutItStillStartsAndSaysWhy)
{
    QTemporaryDir folders;
    ASSERT_TRUE(QDir().mkpath(folders.filePath(QStringLiteral("bin"))));
    const QString alone = folders.filePath(QStringLiteral("bin/ondavel"));
    ASSERT_TRUE(QFile::copy(kProgram, alone));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // Each XDG folder is made beforehand with owner-only rights (0700). XDG_STATE_HOME is added
    // here as well.
    for (const char *name : {"XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME", "XDG_RUNTIME_DIR"}) {
        const QString folder = folders.filePath(QString::fromLatin1(name));
        ASSERT_TRUE(QDir().mkpath(folder));
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        env.insert(QString::fromLatin1(name), folder);
    }
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(alone, {});
    ASSERT_TRUE(p.waitForStarted(5000));
    QString err;
    // qWaitFor keeps the event loop turning while stderr is appended on each poll, because the
    // message may arrive in several chunks. It gives up after 20 seconds.
    const bool said = QTest::qWaitFor(
        [&] {
            err += QString::fromLocal8Bit(p.readAllStandardError());
            return err.contains(QStringLiteral("The sound module could not be loaded"));
        },
        20000);
    EXPECT_TRUE(said) << err.toStdString();
    // A short pause lets a program that would quit right after the message do so before its state
    // is checked.
    QTest::qWait(300);
    EXPECT_EQ(p.state(), QProcess::Running) << err.toStdString();
    // terminate asks the child to end (SIGTERM on Unix). A normal exit with code 0 then shows the
    // request ended it without a crash.
    p.terminate();
    ASSERT_TRUE(p.waitForFinished(10000));
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.exitCode(), 0);
}
