/*
 * Exercises the hand-over of files from a later start to the running piano over a local socket
 * channel. The fixture makes this test process the running instance: it takes the instance lock,
 * starts the file channel and routes opened files into the note view. Each test then checks the
 * note view for inserted text, undo steps and error boxes. StartAgain launches the real program as
 * the later start. Direct socket writes feed hand-made frames, and the queue and folder checks
 * call the channel functions themselves.
 */
#include "app/frmmenu.h"
#include "app/singleinstance.h"
#include "notes/frmnote.h"
#include "notes/notetext.h"
#include "testsupport.h"

#include <QDir>
#include <QFile>
#include <QLocalSocket>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>


#include <gtest/gtest.h>

namespace {

const QString kProgram = QStringLiteral(ONDAVEL_EXE);

struct Start
{
    int exitCode = -1;
    QString err;
};

// A later start of the real program. This process is the running piano: it
// holds the instance lock and listens, so it must go on serving its events
// while the other one waits for its answer.
Start StartAgain(const QStringList &arguments, const QString &workingFolder = QDir::tempPath())
{
    QProcess p;
    p.setWorkingDirectory(workingFolder);
    p.start(kProgram, arguments);
    Start start;
    // qWaitFor turns this process's event loop while polling, so the channel can read and answer
    // the later start. A blocking waitForFinished would leave the channel unserved until the wait
    // ran out. A start that never begins, or outlives 20 seconds, returns exit code -1.
    if (!p.waitForStarted(5000) || !QTest::qWaitFor([&p] { return p.state() == QProcess::NotRunning; }, 20000))
        return start;
    // A crash also reports -1, since exitCode carries no meaning after one.
    start.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    start.err = QString::fromLocal8Bit(p.readAllStandardError());
    return start;
}

class OpenFromOutside : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(AcquireInstanceLock());
        ASSERT_TRUE(StartFileChannel());
        SetFileOpener(OpenInNoteView);
        // Any note window left by an earlier test is deleted, so each test begins without one.
        if (frmNote::exists())
            delete frmNote::instance();
    }

    void TearDown() override
    {
        // The opener is cleared so nothing handed over after the test can reach this fixture's
        // objects.
        SetFileOpener(nullptr);
        if (frmNote::exists())
            delete frmNote::instance();
    }

    // Writes the bytes to a file of that name in the temporary folder and returns its full path.
    QString tune(const char *name, const QByteArray &bytes)
    {
        const QString path = dir.filePath(QString::fromLatin1(name));
        WriteBytes(path, bytes);
        return path;
    }

    NoteText &note() const { return frmNote::instance()->note(); }

    QTemporaryDir dir;
    ErrorBoxCatcher boxes;
};

} // namespace

TEST_F(OpenFromOutside, ALaterStartHandsItsFileToThePianoWhichOpensItAtTheCaret)
{
    tune("ode.nte", " 1 2 3");
    // The opened file replaces the selected "b": " a " plus " 1 2 3" gives " a  1 2 3", with two
    // spaces in the middle.
    note().setText(u" a b");
    note().setSelection(3, 4); // "b"

    // A name relative to where the later start was made.
    const Start start = StartAgain({QStringLiteral("ode.nte")}, dir.path());
    // The later start ends silently with 0. The opening itself happens in this process, so it is
    // waited for below.
    EXPECT_EQ(start.exitCode, 0);
    EXPECT_TRUE(start.err.isEmpty()) << start.err.toStdString();
    ASSERT_TRUE(QTest::qWaitFor([this] { return note().text() == QStringLiteral(" a  1 2 3"); }, 5000))
        << note().text().toStdString();
    EXPECT_TRUE(frmNote::instance()->isVisible());
    EXPECT_TRUE(boxes.texts.isEmpty());

    // Nothing the user had is lost: one undo brings it back.
    note().undo();
    EXPECT_EQ(note().text(), QStringLiteral(" a b"));
}

TEST_F(OpenFromOutside, SeveralFilesOpenOneAfterTheOtherEachItsOwnUndo)
{
    const QString first = tune("first.nte", " 1");
    const QString second = tune("second.nte", " 2");
    note().setText(u" a");
    note().setSelStart(2);

    // The caret at 2 is the end of " a". " 1" and then " 2" are inserted in the order given, and
    // one undo removes only the second, leaving " a 1".
    EXPECT_EQ(StartAgain({first, second}).exitCode, 0);
    ASSERT_TRUE(QTest::qWaitFor([this] { return note().text() == QStringLiteral(" a 1 2"); }, 5000))
        << note().text().toStdString();
    note().undo();
    EXPECT_EQ(note().text(), QStringLiteral(" a 1"));
}

TEST_F(OpenFromOutside, AFileThatCannotBeReadIsToldCalmlyAndChangesNothing)
{
    const QString missing = dir.filePath(QStringLiteral("gone.nte"));
    // A pipe would hold a plain read up until someone wrote to it.
    const QString pipe = dir.filePath(QStringLiteral("pipe.nte"));
    // mkfifo makes a named pipe that only its owner may read or write (0600). The test stops at
    // once if the pipe cannot be made.
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    note().setText(u" $");

    // The later start still ends with 0: read errors are reported by the running piano, one box
    // per file, in the order the files were given.
    EXPECT_EQ(StartAgain({missing, pipe}).exitCode, 0);
    ASSERT_TRUE(QTest::qWaitFor([this] { return boxes.texts.size() == 2; }, 5000));
    EXPECT_TRUE(boxes.texts[0].contains(missing)) << boxes.texts[0].toStdString();
    EXPECT_TRUE(boxes.texts[1].contains(pipe)) << boxes.texts[1].toStdString();
    EXPECT_EQ(note().text(), QStringLiteral(" $"));
}

TEST_F(OpenFromOutside, ALaterStartWithoutFilesEndsSilentlyAndLeavesTheRunningOneListening)
{
    note().setText(u" $");
    // With no files, the later start shows no box and leaves the note untouched.
    const Start quiet = StartAgain({});
    EXPECT_EQ(quiet.exitCode, 0);
    EXPECT_TRUE(boxes.texts.isEmpty());
    EXPECT_EQ(note().text(), QStringLiteral(" $"));

    // The channel still serves the next start: " 7" lands at the caret after " $".
    note().setSelStart(2);
    EXPECT_EQ(StartAgain({tune("after.nte", " 7")}).exitCode, 0);
    EXPECT_TRUE(QTest::qWaitFor([this] { return note().text() == QStringLiteral(" $ 7"); }, 5000));
}

TEST_F(OpenFromOutside, WhatIsNoPathGetsNoAnswerAndOpensNothing)
{
    QStringList opened;
    SetFileOpener([&opened](const QString &path) { opened << path; });

    // A frame is the byte count as four big-endian bytes, followed by the bytes. An empty frame,
    // four zero bytes, ends the list.
    auto frame = [](const QByteArray &bytes) {
        const auto n = static_cast<quint32>(bytes.size());
        const char header[4] = {char(n >> 24), char(n >> 16), char(n >> 8), char(n)};
        return QByteArray(header, 4) + bytes;
    };
    const QByteArray end = frame({});
    QByteArray tooMany;
    // Writes kMaxHandedFiles + 1 frames, one over the limit.
    for (int i = 0; i <= kMaxHandedFiles; ++i)
        tooMany += frame("/tmp/a.nte");
    struct Case
    {
        const char *name;
        QByteArray bytes;
    };
    // The long case writes its header by hand: 00 01 00 00 announces 65536 bytes. The last case
    // shows that one bad frame discards the whole list, including the good path after it.
    const Case cases[] = {
        {"a relative path", frame("notes/a.nte") + end},
        {"not UTF-8", frame("/tmp/\xff\xfe.nte") + end},
        {"a NUL inside", frame(QByteArray("/tmp/a\0b.nte", 12)) + end},
        {"a path longer than any", QByteArray("\x00\x01\x00\x00", 4) + QByteArray(65536, 'a') + end},
        {"too many files", tooMany + end},
        {"a good path after a bad one", frame("a.nte") + frame("/tmp/a.nte") + end},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QLocalSocket socket;
        socket.connectToServer(FileChannelPath());
        ASSERT_TRUE(socket.waitForConnected(2000));
        socket.write(c.bytes);
        socket.flush();
        // For a refused list, the channel closes the connection without writing a single byte
        // back.
        EXPECT_TRUE(QTest::qWaitFor([&socket] { return socket.state() == QLocalSocket::UnconnectedState; }, 5000));
        EXPECT_TRUE(socket.readAll().isEmpty());
    }
    // A short wait lets any queued opening run before the check.
    QTest::qWait(20);
    EXPECT_TRUE(opened.isEmpty()) << opened.join(QLatin1Char(' ')).toStdString();

    // The channel still takes a good handing-over.
    const QString good = tune("good.nte", " 1");
    EXPECT_EQ(StartAgain({good}).exitCode, 0);
    EXPECT_TRUE(QTest::qWaitFor([&opened] { return !opened.isEmpty(); }, 5000));
    // opened holds exactly the good path, so nothing from the refused lists surfaced late.
    EXPECT_EQ(opened, QStringList{good});
}

TEST_F(OpenFromOutside, FilesWaitForTheOpenerAndKeepTheirOrder)
{
    QStringList opened;
    SetFileOpener(nullptr);
    // With no opener, files are held rather than dropped. Setting an opener opens them at once in
    // their order, and after that new files open immediately, giving three in all.
    OpenFilesWhenReady({QStringLiteral("/a.nte"), QStringLiteral("/b.nte")});
    EXPECT_TRUE(opened.isEmpty());
    SetFileOpener([&opened](const QString &path) { opened << path; });
    EXPECT_EQ(opened, (QStringList{QStringLiteral("/a.nte"), QStringLiteral("/b.nte")}));
    OpenFilesWhenReady({QStringLiteral("/c.nte")});
    EXPECT_EQ(opened.size(), 3);
}

TEST_F(OpenFromOutside, TheChannelLivesInAFolderOnlyItsUserMayEnter)
{
    const QByteArray folder = QFile::encodeName(QFileInfo(FileChannelPath()).path());
    struct stat st = {};
    ASSERT_EQ(::stat(folder.constData(), &st), 0);
    // Only the owner bits may be set: read, write and enter for the user, nothing for group or
    // others.
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    // A folder that others may enter is not trusted with a path.
    ASSERT_EQ(::chmod(folder.constData(), 0755), 0);
    QString error;
    // With the folder opened to group and others, the hand-over returns false and its error text
    // says the folder is open to others.
    EXPECT_FALSE(HandFilesToRunningInstance({QStringLiteral("/tmp/a.nte")}, 200, error));
    EXPECT_TRUE(error.contains(QLatin1String("open to others"))) << error.toStdString();
    ::chmod(folder.constData(), 0700);
}
