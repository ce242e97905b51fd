// The registry functions as their callers use them, against an empty store in
// a temporary folder.

#include "app/kit/globals.h"
#include "common/testsupport.h"
#include "settings/modregistry.h"
#include "settings/registrystore.h"

#include <QFileInfo>

#include <gtest/gtest.h>

using regstore::KeyId;

namespace {

struct RawValue {
    bool found = false;
    std::uint32_t type = 0;
    QByteArray data;
};

// What the store holds, looked at without creating anything.
RawValue StoredValue(const QString &path, const QString &name)
{
    RawValue raw;
    regstore::RegistryStore &store = SettingsStore();
    KeyId key = regstore::kHive;
    if (!store.keyExists(path) || store.createKey(path, key) != regstore::kOk)
        return raw;
    raw.found = store.queryValue(key, name, raw.type, raw.data) == regstore::kOk;
    return raw;
}

class Registry : public ::testing::Test
{
protected:
    TempSettings settings;
};

TEST_F(Registry, FirstStartReadsDefaultsAndCreatesTheFiveKeysWithoutValues)
{
    // RegValue is set to a non-empty text first, so each later empty check proves the read itself
    // cleared it.
    RegValue = QStringLiteral("stale");
    // These are the eight reads start-up makes, over five keys. The Volume, Record Option and
    // Instrument keys are each read for two names.
    const struct {
        const QString &key;
        const char *name;
    } startupReads[] = {
        {kKeyMidiDevice, "Index"},
        {kKeyVolume, "Channel"},
        {kKeyVolume, "Volume"},
        {kKeyRecordOption, "SBits"},
        {kKeyRecordOption, "SSample"},
        {kKeyInstrument, "Base Key"},
        {kKeyInstrument, "Index"},
        {kKeyLanguage, "Name"},
    };
    for (const auto &read : startupReads) {
        RegKeyPath = read.key;
        // On an empty store each read returns 0 and an empty text, so a missing value is no error.
        EXPECT_EQ(RegReadString(RegKeyPath, QString::fromLatin1(read.name), RegValue), 0) << read.name;
        EXPECT_TRUE(RegValue.isEmpty()) << read.name;
    }

    // The reads alone brought the store file into being, as settings.db inside the fixture's
    // folder.
    EXPECT_EQ(RegStoreFile(), settings.folder() + "/settings.db");
    EXPECT_TRUE(QFileInfo::exists(RegStoreFile()));
    regstore::RegistryStore &store = SettingsStore();
    // Each key that was read now exists but holds no values: reading creates keys, never values.
    for (const QString &key : {kKeyMidiDevice, kKeyVolume, kKeyRecordOption, kKeyInstrument, kKeyLanguage}) {
        EXPECT_TRUE(store.keyExists(key)) << qPrintable(key);
        EXPECT_TRUE(store.valueNames(key).isEmpty()) << qPrintable(key);
    }
    // Tempo is not among the start-up reads, so its key does not exist yet.
    EXPECT_FALSE(store.keyExists(kKeyTempo));
    // Volume and Record Option sit under Setting, so the program's key lists four subkeys and
    // Setting lists two.
    EXPECT_EQ(store.subkeyNames("\\Software\\Plunvex\\Ondavel"),
              QStringList({"Instrument", "Language", "MIDI Device", "Setting"}));
    EXPECT_EQ(store.subkeyNames("\\Software\\Plunvex\\Ondavel\\Setting"), QStringList({"Record Option", "Volume"}));
}

// Each text is stored as its UTF-8 bytes plus one zero. For example, "44100" has 5 characters and
// is stored in 6 bytes, while an empty text stores no bytes at all, not a lone zero.
TEST_F(Registry, TextIsStoredAsRegSzWithOneZeroByte)
{
    const struct {
        QString text;
        QByteArray stored;
    } cases[] = {
        {"True", QByteArray("True\0", 5)},
        {"44100", QByteArray("44100\0", 6)},
        {"7", QByteArray("7\0", 2)},
        {"", QByteArray()},
        {QString::fromUtf8("Größe ☃"), QByteArray("Gr\xc3\xb6\xc3\x9f" "e \xe2\x98\x83\0", 12)},
    };
    for (const auto &c : cases) {
        ASSERT_EQ(RegWriteString(kKeyLanguage, "Name", c.text), 0);
        const RawValue raw = StoredValue(kKeyLanguage, "Name");
        EXPECT_TRUE(raw.found);
        EXPECT_EQ(raw.type, regstore::kTypeSz);
        EXPECT_EQ(raw.data, c.stored) << qPrintable(c.text);

        RegValue = QStringLiteral("stale");
        EXPECT_EQ(RegReadString(kKeyLanguage, "Name", RegValue), 0);
        EXPECT_EQ(RegValue, c.text);
        // The size check shows the trailing zero is not carried into the text, so "7" reads back
        // with size 1, not 2.
        EXPECT_EQ(RegValue.size(), c.text.size());
    }
}

// Values planted as another program or a hand edit might leave them: the read
// takes the bytes up to the first zero, and fewer than two bytes as nothing.
TEST_F(Registry, RawValuesReadAsTheirBytesUpToTheFirstZero)
{
    const struct {
        std::uint32_t type;
        QByteArray bytes;
        QString read;
    } cases[] = {
        {regstore::kTypeSz, QByteArray(), ""},
        {regstore::kTypeSz, QByteArray("\0", 1), ""},
        {regstore::kTypeSz, QByteArray("A", 1), ""},
        {regstore::kTypeSz, QByteArray("AB", 2), "AB"},
        {regstore::kTypeSz, QByteArray("ab\0cd\0", 6), "ab"},
        {regstore::kTypeSz, QByteArray("\0ab", 3), ""},
        {regstore::kTypeDword, QByteArray("5\0\0\0", 4), "5"},
        {regstore::kTypeDword, QByteArray("1234", 4), "1234"},
        {3 /* REG_BINARY */, QByteArray("\x7f\x01\0\xff", 4), QString::fromUtf8("\x7f\x01")},
    };
    for (const auto &c : cases) {
        // writeRaw plants any type tag and bytes directly, which a text write cannot do.
        ASSERT_EQ(SettingsStore().writeRaw(kKeyTempo, "Tempo1", c.type, c.bytes), 0);
        RegValue = QStringLiteral("stale");
        // Reads of every planted type return 0. The hex dump in the message names the failing
        // case.
        EXPECT_EQ(RegReadString(kKeyTempo, "Tempo1", RegValue), 0) << c.bytes.toHex().constData();
        EXPECT_EQ(RegValue, c.read) << c.bytes.toHex().constData();
    }

    // A text write replaces the value whatever its type was.
    ASSERT_EQ(RegWriteString(kKeyTempo, "Tempo1", "500"), 0);
    const RawValue raw = StoredValue(kKeyTempo, "Tempo1");
    // The last planted value had type 3, yet the text write leaves kTypeSz.
    EXPECT_EQ(raw.type, regstore::kTypeSz);
    EXPECT_EQ(raw.data, QByteArray("500\0", 4));
}

TEST_F(Registry, MissingValueReadsEmptyAndOnlyTheKeyComesIntoBeing)
{
    // This path lies two levels below Setting, where nothing has been created.
    const QString deep = QStringLiteral("\\Software\\Plunvex\\Ondavel\\Setting\\Deeper\\Still");
    RegValue = QStringLiteral("stale");
    // A missing value under a missing key still reads as 0 and empty. The read creates the key
    // together with its missing parent, but no value.
    EXPECT_EQ(RegReadString(deep, "Nothing", RegValue), 0);
    EXPECT_TRUE(RegValue.isEmpty());
    regstore::RegistryStore &store = SettingsStore();
    EXPECT_TRUE(store.keyExists(deep));
    EXPECT_TRUE(store.keyExists("\\Software\\Plunvex\\Ondavel\\Setting\\Deeper"));
    EXPECT_TRUE(store.valueNames(deep).isEmpty());

    // With another value now present, the missing name still reads empty, and the read adds no
    // value of its own.
    ASSERT_EQ(RegWriteString(deep, "Other", "x"), 0);
    RegValue = QStringLiteral("stale");
    EXPECT_EQ(RegReadString(deep, "Nothing", RegValue), 0);
    EXPECT_TRUE(RegValue.isEmpty());
    EXPECT_EQ(store.valueNames(deep), QStringList({"Other"}));
}

TEST_F(Registry, EmptyPathOrNameGives1010AndTouchesNothing)
{
    // This value is planted so the end of the test can show that none of the refused deletes
    // removed or changed it.
    ASSERT_EQ(RegWriteString(kKeyVolume, "Channel", "9"), 0);
    const QString absent = QStringLiteral("\\Software\\Absent");
    // Each call has exactly one empty argument. The other argument names either an absent key,
    // which a working read or write would create, or existing data, which a working delete would
    // remove.
    const std::function<std::int32_t()> calls[] = {
        [&] { return RegReadString(absent, "", RegValue); },
        [&] { return RegReadString("", "Channel", RegValue); },
        [&] { return RegWriteString(absent, "", "1"); },
        [&] { return RegWriteString("", "Channel", "1"); },
        [&] { return RegCreate(""); },
        [&] { return RegDeleteNamedValue("", "Channel"); },
        [&] { return RegDeleteNamedValue(kKeyVolume, ""); },
        [&] { return RegDeleteSubkey("", "Volume"); },
        [&] { return RegDeleteSubkey("\\Software\\Plunvex\\Ondavel\\Setting", ""); },
    };
    int index = 0;
    for (const auto &call : calls) {
        RegValue = QStringLiteral("stale");
        // Every call returns kRegInvalidKey. The index in the message picks out the failing call.
        EXPECT_EQ(call(), kRegInvalidKey) << "call " << index;
        ++index;
    }
    // Each read emptied its out text all the same.
    RegValue = QStringLiteral("stale");
    // The return is not checked. Here the path exists and only the name is empty, and the out text
    // is still emptied.
    RegReadString(kKeyVolume, "", RegValue);
    EXPECT_TRUE(RegValue.isEmpty());

    regstore::RegistryStore &store = SettingsStore();
    EXPECT_FALSE(store.keyExists(absent));
    // The refused calls created nothing under Software beyond what the first write made.
    EXPECT_EQ(store.subkeyNames("\\Software"), QStringList({"Plunvex"}));
    EXPECT_TRUE(store.keyExists(kKeyVolume));
    EXPECT_EQ(StoredValue(kKeyVolume, "Channel").data, QByteArray("9\0", 2));
}

TEST_F(Registry, NamesCompareWithoutCaseAndKeepTheirFirstSpelling)
{
    // This first write sets the stored spelling of every level and of the name. The second write,
    // spelled differently, reaches the same value and replaces only its text.
    ASSERT_EQ(RegWriteString("\\SOFTWARE\\plunvex\\Ondavel\\setting\\VOLUME", "CHANNEL", "5"), 0);
    ASSERT_EQ(RegWriteString(kKeyVolume, "channel", "6"), 0);

    // The third spelling has no leading backslash, a doubled separator and a trailing one, and
    // still reaches the same key, so empty path parts are passed over.
    const QString spellings[] = {
        kKeyVolume,
        "\\software\\PLUNVEX\\ondavel\\SETTING\\volume",
        "Software\\Plunvex\\\\Ondavel\\Setting\\Volume\\",
    };
    for (const QString &path : spellings) {
        RegValue.clear();
        EXPECT_EQ(RegReadString(path, "Channel", RegValue), 0) << qPrintable(path);
        EXPECT_EQ(RegValue, "6") << qPrintable(path);
    }
    regstore::RegistryStore &store = SettingsStore();
    // The lowercase "setting" and the capital "SOFTWARE" come from the first write, even though
    // the constant path spells them otherwise.
    EXPECT_EQ(store.subkeyNames(""), QStringList({"SOFTWARE"}));
    EXPECT_EQ(store.subkeyNames("\\Software\\Plunvex\\Ondavel"), QStringList({"setting"}));
    EXPECT_EQ(store.valueNames(kKeyVolume), QStringList({"CHANNEL"}));

    // Beyond ASCII as well.
    ASSERT_EQ(RegWriteString(QString::fromUtf8("\\Software\\ÄRGER"), QString::fromUtf8("ÉTÉ"), "1"), 0);
    RegValue.clear();
    // Case folding goes beyond A to Z: the lowercase spellings find both the key and the name.
    EXPECT_EQ(RegReadString(QString::fromUtf8("\\software\\ärger"), QString::fromUtf8("été"), RegValue), 0);
    EXPECT_EQ(RegValue, "1");
}

TEST_F(Registry, CreateAndDeleteOperations)
{
    regstore::RegistryStore &store = SettingsStore();
    const QString setting = QStringLiteral("\\Software\\Plunvex\\Ondavel\\Setting");

    EXPECT_EQ(RegCreate(kKeyTempo), 0);
    EXPECT_TRUE(store.keyExists(kKeyTempo));
    EXPECT_TRUE(store.valueNames(kKeyTempo).isEmpty());
    // Creating a key that already exists is no error.
    EXPECT_EQ(RegCreate(kKeyTempo), 0);

    ASSERT_EQ(RegWriteString(kKeyVolume, "Channel", "3"), 0);
    ASSERT_EQ(RegWriteString(kKeyVolume, "Volume", "100"), 0);
    // Deleting by name ignores case, and a second delete of the same value fails with a nonzero
    // code.
    EXPECT_EQ(RegDeleteNamedValue(kKeyVolume, "CHANNEL"), 0);
    EXPECT_EQ(store.valueNames(kKeyVolume), QStringList({"Volume"}));
    EXPECT_NE(RegDeleteNamedValue(kKeyVolume, "Channel"), 0);

    // Only the named subkey goes, with its values; its siblings stay.
    EXPECT_EQ(RegDeleteSubkey(setting, "volume"), 0);
    EXPECT_FALSE(store.keyExists(kKeyVolume));
    EXPECT_TRUE(store.keyExists(kKeyTempo));
    EXPECT_TRUE(store.keyExists(setting));
    EXPECT_NE(RegDeleteSubkey(setting, "Volume"), 0);
    // The key read again comes back empty: its values went with it.
    RegValue.clear();
    // The read recreates the deleted key, and it comes back empty.
    EXPECT_EQ(RegReadString(kKeyVolume, "Volume", RegValue), 0);
    EXPECT_TRUE(RegValue.isEmpty());

    // A key with subkeys is refused, whole.
    EXPECT_NE(RegDeleteSubkey("\\Software\\Plunvex\\Ondavel", "Setting"), 0);
    EXPECT_TRUE(store.keyExists(kKeyTempo));
    // A name of backslashes alone names no subkey.
    EXPECT_NE(RegDeleteSubkey(setting, "\\\\"), 0);
    // The backslash-only name did not resolve to the parent key itself.
    EXPECT_TRUE(store.keyExists(setting));
}

TEST(RegErrorTextTable, KnownCodesAndOthers)
{
    const struct {
        std::int32_t code;
        const char *text;
    } cases[] = {
        {0, ""},
        {2, ""},
        {5, ""},
        {1008, ""},
        {1022, ""},
        {-1010, ""},
        {1009, "The configuration registry database is corrupt."},
        {1010, "The configuration registry key is invalid."},
        {1013, "The configuration registry key could not be written."},
        {1018, "Illegal operation attempted on a Registry key which has been marked for deletion."},
        {1369, "The transaction state of a Registry subtree is incompatible with the requested operation."},
    };
    // Only some codes have a text. Success, 1008, 1022 and -1010 all give an empty text, so the
    // sign matters.
    for (const auto &c : cases)
        EXPECT_EQ(RegErrorText(c.code), QString::fromLatin1(c.text)) << c.code;
    // Every code from 1009 through 1021 has a text, and the cases above check the edges just
    // outside that range.
    for (std::int32_t code = 1009; code <= 1021; ++code)
        EXPECT_FALSE(RegErrorText(code).isEmpty()) << code;
}

} // namespace
