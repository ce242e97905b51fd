// The store's file: where it lives, what survives reopening and killing, and
// what happens when the file is damaged or its folder cannot be written.

#include "app/kit/globals.h"
#include "common/testsupport.h"
#include "settings/modregistry.h"
#include "settings/registrystore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <sys/wait.h>
#include <unistd.h>

namespace {

QStringList SetAsideFiles(const QString &folder)
{
    return QDir(folder).entryList({"settings.db.corrupt-*"}, QDir::Files, QDir::Name);
}

// Collects what the program would print, to see that failures stay quiet.
class MessageCatcher
{
public:
    MessageCatcher()
    {
        s_messages.clear();
        m_previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &text) {
            s_messages << text;
        });
    }
    ~MessageCatcher() { qInstallMessageHandler(m_previous); }
    const QStringList &messages() const { return s_messages; }

private:
    static inline QStringList s_messages;
    QtMessageHandler m_previous;
};

TEST(StoreFile, DefaultFolderFollowsXdgConfigHome)
{
    RegUseFolder(QString());
    const QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    ASSERT_FALSE(config.isEmpty()); // set by the test main
    EXPECT_EQ(RegStoreFile(), config + "/Plunvex/Ondavel/settings.db");
}

TEST(StoreFile, WritesSurviveReopening)
{
    TempSettings settings;
    ASSERT_EQ(RegWriteString(kKeyLanguage, "Name", "Indonesia"), 0);
    ASSERT_EQ(RegWriteString(kKeyInstrument, "Base Key", "11"), 0);

    // Another connection, as the next run of the program would have.
    regstore::RegistryStore other(settings.folder());
    regstore::KeyId key = regstore::kHive;
    ASSERT_EQ(other.createKey(kKeyLanguage, key), 0);
    std::uint32_t type = 0;
    QByteArray data;
    EXPECT_EQ(other.queryValue(key, "name", type, data), 0);
    EXPECT_EQ(data, QByteArray("Indonesia\0", 10));

    RegUseFolder(settings.folder()); // closes and reopens
    RegValue.clear();
    EXPECT_EQ(RegReadString(kKeyInstrument, "Base Key", RegValue), 0);
    EXPECT_EQ(RegValue, "11");
}

// Whatever is found under the store's name that is no store of ours keeps its
// bytes under another name, and a fresh store takes its place.
TEST(StoreFile, UnusableFileIsMovedAsideUnchanged)
{
    auto foreignDatabase = [](const QString &path) {
        sqlite3 *db = nullptr;
        const int rc = sqlite3_open(QFile::encodeName(path).constData(), &db);
        const bool made = rc == SQLITE_OK
                          && sqlite3_exec(db, "CREATE TABLE notes(id INTEGER, body TEXT);"
                                              "INSERT INTO notes VALUES(1, 'keep me');",
                                          nullptr, nullptr, nullptr) == SQLITE_OK;
        sqlite3_close(db);
        ASSERT_TRUE(made);
    };
    auto damagedStore = [](const QString &path) {
        {
            regstore::RegistryStore store(QFileInfo(path).path());
            ASSERT_EQ(store.writeRaw(kKeyVolume, "Volume", regstore::kTypeSz, QByteArray(3000, 'v')), 0);
        }
        QByteArray bytes = ReadBytes(path);
        ASSERT_GE(bytes.size(), 4096);
        // The b-tree pages after the header, overwritten with noise.
        for (qsizetype i = 4096; i < bytes.size(); ++i)
            bytes[i] = static_cast<char>(QRandomGenerator::global()->generate() & 0xff);
        WriteBytes(path, bytes);
    };

    const struct {
        const char *what;
        std::function<void(const QString &)> make;
    } cases[] = {
        {"text file", [](const QString &path) { WriteBytes(path, QByteArray("Channel=5\n").repeated(300)); }},
        {"broken header", [](const QString &path) {
             WriteBytes(path, QByteArray("SQLite format 3\0", 16) + QByteArray(4080, '\xee'));
         }},
        {"damaged pages", damagedStore},
        {"another program's database", foreignDatabase},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        TempSettings settings;
        const QString path = settings.folder() + "/settings.db";
        ASSERT_NO_FATAL_FAILURE(c.make(path));
        const QByteArray before = ReadBytes(path);

        MessageCatcher catcher;
        RegValue = QStringLiteral("stale");
        EXPECT_EQ(RegReadString(kKeyVolume, "Volume", RegValue), 0);
        EXPECT_TRUE(RegValue.isEmpty());
        EXPECT_EQ(RegWriteString(kKeyVolume, "Volume", "64"), 0);
        RegValue.clear();
        EXPECT_EQ(RegReadString(kKeyVolume, "Volume", RegValue), 0);
        EXPECT_EQ(RegValue, "64");

        const QStringList aside = SetAsideFiles(settings.folder());
        ASSERT_EQ(aside.size(), 1);
        EXPECT_EQ(ReadBytes(settings.folder() + "/" + aside.front()), before);
        // One line tells where the old file went.
        ASSERT_EQ(catcher.messages().size(), 1);
        EXPECT_TRUE(catcher.messages().front().contains(aside.front()));
    }
}

TEST(StoreFile, StoreDamagedWhileOpenIsSetAsideOnTheNextCall)
{
    TempSettings settings;
    ASSERT_EQ(RegWriteString(kKeyVolume, "Channel", "4"), 0);
    const QString path = RegStoreFile();
    ASSERT_NO_FATAL_FAILURE(WriteBytes(path, QByteArray(8192, 'x')));

    MessageCatcher catcher;
    // The open connection meets the damage once, then the file is set aside.
    for (int i = 0; i < 3; ++i) {
        RegValue.clear();
        RegReadString(kKeyVolume, "Channel", RegValue);
        EXPECT_TRUE(RegValue.isEmpty());
    }
    EXPECT_EQ(RegWriteString(kKeyVolume, "Channel", "2"), 0);
    RegValue.clear();
    EXPECT_EQ(RegReadString(kKeyVolume, "Channel", RegValue), 0);
    EXPECT_EQ(RegValue, "2");
    EXPECT_EQ(SetAsideFiles(settings.folder()).size(), 1);
}

// A folder that cannot come into being (its parent is a file) works for
// root as well, where permission bits stop nothing.
TEST(StoreFile, UnreachableFolderGivesEmptyReadsAndLostWritesQuietly)
{
    QTemporaryDir dir;
    ASSERT_NO_FATAL_FAILURE(WriteBytes(dir.path() + "/plain-file", "x"));
    const QString folder = dir.path() + "/plain-file/Ondavel";
    RegUseFolder(folder);

    MessageCatcher catcher;
    EXPECT_NE(RegWriteString(kKeyLanguage, "Name", "English"), 0);
    RegValue = QStringLiteral("stale");
    EXPECT_NE(RegReadString(kKeyLanguage, "Name", RegValue), 0);
    EXPECT_TRUE(RegValue.isEmpty());
    EXPECT_NE(RegCreate(kKeyTempo), 0);
    EXPECT_NE(RegDeleteNamedValue(kKeyLanguage, "Name"), 0);
    EXPECT_NE(RegDeleteSubkey(kKeyLanguage, "Name"), 0);
    EXPECT_EQ(RegValue, "");
    EXPECT_TRUE(catcher.messages().isEmpty()) << qPrintable(catcher.messages().join('\n'));
    EXPECT_FALSE(QFileInfo::exists(folder));
    RegUseFolder(QString());
}

// Every call stays as quiet as before, but the first write of a run that is
// lost tells the user once where and why: a folder that cannot come into
// being, and a full disk.
TEST(StoreFile, SettingsThatCannotBeKeptAreToldOnceWithTheFolderAndTheReason)
{
    struct Case
    {
        const char *name;
        bool fullDisk;
        int error;
    };
    for (const Case &c : {Case{"its folder cannot be made", false, ENOTDIR}, Case{"the disk is full", true, EFBIG}}) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        QString folder = dir.path();
        if (!c.fullDisk) {
            ASSERT_NO_FATAL_FAILURE(WriteBytes(dir.path() + "/plain-file", "x"));
            folder = dir.path() + "/plain-file/Ondavel";
        }
        RegUseFolder(folder);
        ASSERT_EQ(RegWriteString(kKeyLanguage, "Name", c.fullDisk ? "English" : "ignored"), c.fullDisk ? 0 : 1011);
        if (!c.fullDisk)
            RegUseFolder(folder); // told already; the next run of the store tells again

        ErrorBoxCatcher boxes;
        MessageCatcher quiet;
        {
            // Past its size no file of the store grows: the disk stands full.
            const FileSizeLimit full(c.fullDisk ? QFileInfo(RegStoreFile()).size() : 1ull << 40);
            ASSERT_TRUE(full.active());
            EXPECT_NE(RegWriteString(kKeyTempo, "Tempo1", QString(100'000, u'5')), 0);
            EXPECT_NE(RegWriteString(kKeyTempo, "Tempo2", QString(100'000, u'5')), 0);
            RegReadString(kKeyLanguage, "Name", RegValue);
        }
        ASSERT_EQ(boxes.texts.size(), 1) << qPrintable(boxes.texts.join('\n'));
        EXPECT_TRUE(boxes.texts[0].contains(QDir::toNativeSeparators(folder))) << qPrintable(boxes.texts[0]);
        EXPECT_TRUE(boxes.texts[0].contains(QString::fromLocal8Bit(std::strerror(c.error))))
            << qPrintable(boxes.texts[0]);
        EXPECT_EQ(boxes.titles, QStringList{kProgramTitle});
        EXPECT_EQ(boxes.returns, std::vector<BoxReturn>{BoxReturn::AtOnce});
        EXPECT_TRUE(quiet.messages().isEmpty()) << qPrintable(quiet.messages().join('\n'));
        if (c.fullDisk) {
            // What was kept before is still there.
            RegValue.clear();
            EXPECT_EQ(RegReadString(kKeyLanguage, "Name", RegValue), 0);
            EXPECT_EQ(RegValue, "English");
        }
    }
    RegUseFolder(QString());
}

TEST(StoreFile, ReadOnlyStoreStillReadsWhatItHolds)
{
    if (geteuid() == 0)
        GTEST_SKIP() << "running as root: permission bits do not stop writes";
    TempSettings settings;
    ASSERT_EQ(RegWriteString(kKeyVolume, "Volume", "90"), 0);
    RegUseFolder(settings.folder());
    const QString path = RegStoreFile();
    QFile::setPermissions(path, QFile::ReadOwner);
    QFile::setPermissions(settings.folder(), QFile::ReadOwner | QFile::ExeOwner);

    MessageCatcher catcher;
    RegValue.clear();
    EXPECT_EQ(RegReadString(kKeyVolume, "Volume", RegValue), 0);
    EXPECT_EQ(RegValue, "90");
    EXPECT_NE(RegWriteString(kKeyVolume, "Volume", "10"), 0);
    RegValue = QStringLiteral("stale");
    EXPECT_NE(RegReadString(kKeyTempo, "Tempo1", RegValue), 0);
    EXPECT_TRUE(RegValue.isEmpty());
    RegValue.clear();
    EXPECT_EQ(RegReadString(kKeyVolume, "Volume", RegValue), 0);
    EXPECT_EQ(RegValue, "90");
    EXPECT_TRUE(catcher.messages().isEmpty());
    EXPECT_TRUE(SetAsideFiles(settings.folder()).isEmpty());

    RegUseFolder(QString());
    QFile::setPermissions(settings.folder(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
}

// A child process writes long values in a loop and is killed at a random
// moment; every time, the store must open as it is and hold one whole value.
TEST(StoreFile, KillDuringWritesLeavesAWholeValue)
{
    QTemporaryDir dir;
    const QString folder = dir.path();
    const QString key = QStringLiteral("\\Software\\Plunvex\\Ondavel\\Stress");
    constexpr int kLength = 6000;
    auto valueFor = [](int n) {
        return QString::number(n) + QLatin1Char('|') + QString(kLength, QChar(u'a' + n % 26));
    };
    auto isWhole = [&](const QString &text) {
        const qsizetype bar = text.indexOf(QLatin1Char('|'));
        bool number = false;
        const int n = text.left(bar).toInt(&number);
        return bar > 0 && number && text == valueFor(n);
    };
    RegUseFolder(QString());

    int seenWritten = 0;
    for (int round = 0; round < 12; ++round) {
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            regstore::RegistryStore store(folder);
            for (int n = round * 100000;; ++n) {
                const QByteArray bytes = valueFor(n).toUtf8() + QByteArray(1, '\0');
                store.writeRaw(key, "Value", regstore::kTypeSz, bytes);
                // New keys as well, so that key creation is also cut short.
                store.writeRaw(key + "\\K" + QString::number(n % 50), "V", regstore::kTypeSz, bytes);
            }
        }
        usleep(5000 + QRandomGenerator::global()->bounded(60000));
        ::kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);

        regstore::RegistryStore store(folder);
        regstore::KeyId id = regstore::kHive;
        ASSERT_TRUE(store.keyExists(QString())) << "the store does not open after round " << round;
        if (!store.keyExists(key))
            continue; // killed before the first write ended
        ASSERT_EQ(store.createKey(key, id), 0);
        std::uint32_t type = 0;
        QByteArray data;
        if (store.queryValue(id, "Value", type, data) != 0)
            continue;
        ++seenWritten;
        ASSERT_TRUE(data.endsWith('\0'));
        EXPECT_TRUE(isWhole(QString::fromUtf8(data.chopped(1)))) << "round " << round;
        for (const QString &sub : store.subkeyNames(key)) {
            regstore::KeyId subId = regstore::kHive;
            ASSERT_EQ(store.createKey(key + "\\" + sub, subId), 0);
            if (store.queryValue(subId, "V", type, data) == 0) {
                EXPECT_TRUE(isWhole(QString::fromUtf8(data.chopped(1)))) << "round " << round;
            }
        }
    }
    EXPECT_TRUE(SetAsideFiles(folder).isEmpty());
    EXPECT_GT(seenWritten, 0);
}

} // namespace
