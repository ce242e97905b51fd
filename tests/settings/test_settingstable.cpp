// The table of settings: where each value lives and in which text form, its
// default, and the one rule for a stored text that is no valid value. The
// keys and names are spelled out here, as the settings layout gives them, so
// that a slip in the table shows.

#include "app/kit/globals.h"
#include "common/testsupport.h"
#include "settings/modregistry.h"
#include "settings/settingstable.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

class SettingsTable : public ::testing::Test
{
protected:
    TempSettings settings;
};

// Writes the value through its row, finds its text under the key and name
// of the layout, and reads it back, with the path and text handed over
// through RegKeyPath and RegValue.
template <class Row, class Value>
void ExpectLaidOut(const Row &row, const QString &key, const char *name, const Value &value, const char *text)
{
    SCOPED_TRACE(name);
    RegKeyPath.clear();
    WriteSetting(row, value);
    EXPECT_EQ(RegKeyPath, key);
    EXPECT_EQ(Stored(key, QString::fromLatin1(name)), QString::fromLatin1(text));
    RegKeyPath.clear();
    EXPECT_EQ(ReadSetting(row), value);
    EXPECT_EQ(RegKeyPath, key);
    EXPECT_EQ(RegValue, QString::fromLatin1(text));
}

TEST_F(SettingsTable, EveryValueLivesUnderTheKeyAndNameOfTheLayout)
{
    ExpectLaidOut(Setting::MidiDeviceIndex, kKeyMidiDevice, "Index", 2, "2");
    ExpectLaidOut(Setting::MidiDeviceName, kKeyMidiDevice, "Name", QStringLiteral("MIDI Mapper"), "MIDI Mapper");
    ExpectLaidOut(Setting::Channel, kKeyVolume, "Channel", 15, "15");
    ExpectLaidOut(Setting::Volume, kKeyVolume, "Volume", 0, "0");
    ExpectLaidOut(Setting::Freq[0], kKeyRecordOption, "Freq1", false, "False");
    ExpectLaidOut(Setting::Freq[1], kKeyRecordOption, "Freq2", true, "True");
    ExpectLaidOut(Setting::Freq[2], kKeyRecordOption, "Freq3", true, "True");
    ExpectLaidOut(Setting::Freq[3], kKeyRecordOption, "Freq4", true, "True");
    ExpectLaidOut(Setting::SBits, kKeyRecordOption, "SBits", 8, "8");
    ExpectLaidOut(Setting::SSample, kKeyRecordOption, "SSample", 48000, "48000");
    ExpectLaidOut(Setting::Tempo1, kKeyTempo, "Tempo1", 500, "500");
    ExpectLaidOut(Setting::Tempo2, kKeyTempo, "Tempo2", 100, "100");
    ExpectLaidOut(Setting::InstrumentIndex, kKeyInstrument, "Index", 127, "127");
    ExpectLaidOut(Setting::InstrumentName, kKeyInstrument, "Name", QStringLiteral("Gunshot"), "Gunshot");
    ExpectLaidOut(Setting::BaseKey, kKeyInstrument, "Base Key", 11, "11");
    ExpectLaidOut(Setting::LanguageIndex, kKeyLanguage, "Index", 0, "0");
    ExpectLaidOut(Setting::LanguageName, kKeyLanguage, "Name", QStringLiteral("Indonesia"), "Indonesia");
    // Each under its own name: none of the writes above overwrote another.
    EXPECT_EQ(Stored(kKeyMidiDevice, QStringLiteral("Index")), QStringLiteral("2"));
    EXPECT_EQ(Stored(kKeyInstrument, QStringLiteral("Index")), QStringLiteral("127"));
    EXPECT_EQ(Stored(kKeyRecordOption, QStringLiteral("Freq1")), QStringLiteral("False"));
}

TEST_F(SettingsTable, AnEmptyStoreGivesTheDefaults)
{
    EXPECT_EQ(ReadSetting(Setting::MidiDeviceIndex), 0);
    EXPECT_EQ(ReadSetting(Setting::Channel), 0);
    EXPECT_EQ(ReadSetting(Setting::Volume), 127);
    EXPECT_EQ(ReadSetting(Setting::Freq[0]), true);
    for (int i = 1; i < 4; ++i)
        EXPECT_EQ(ReadSetting(Setting::Freq[i]), false) << i;
    EXPECT_EQ(ReadSetting(Setting::SBits), 16);
    EXPECT_EQ(ReadSetting(Setting::SSample), 44100);
    EXPECT_EQ(ReadSetting(Setting::Tempo1), 300);
    EXPECT_EQ(ReadSetting(Setting::Tempo2), 300);
    EXPECT_EQ(ReadSetting(Setting::InstrumentIndex), 0);
    EXPECT_EQ(ReadSetting(Setting::BaseKey), 0);
    EXPECT_EQ(ReadSetting(Setting::LanguageIndex), 1);
    EXPECT_EQ(ReadSetting(Setting::LanguageName), QStringLiteral("English"));
    // What was chosen, by name: no default.
    EXPECT_TRUE(ReadSetting(Setting::MidiDeviceName).isEmpty());
    EXPECT_TRUE(ReadSetting(Setting::InstrumentName).isEmpty());
}

template <class Row, class Value>
struct ReadCase
{
    const Row &setting;
    const char *stored;
    std::optional<Value> value; // none: no valid value
};

// Each stored text reads as the value, or, when it is no valid value, as if
// nothing were stored; RegValue keeps the text as it was stored.
template <class Row, class Value, std::size_t N>
void ExpectReads(const ReadCase<Row, Value> (&cases)[N])
{
    for (const ReadCase<Row, Value> &c : cases) {
        const Row &row = c.setting;
        const QString text = QString::fromLatin1(c.stored);
        SCOPED_TRACE((row.key + QLatin1Char('\\') + row.name + QLatin1String(" = \"") + text + '"').toStdString());
        RegDeleteNamedValue(row.key, row.name);
        const auto nothing = ReadSetting(row);
        RegWriteString(row.key, row.name, text);
        EXPECT_EQ(ReadSetting(row), c.value.value_or(nothing));
        EXPECT_EQ(RegValue, text);
        if constexpr (requires { ReadSavedSetting(row); }) {
            EXPECT_EQ(ReadSavedSetting(row), c.value);
        }
    }
}

TEST_F(SettingsTable, TextThatIsNoValidValueReadsAsIfNothingWereStored)
{
    const ReadCase<WholeSetting, int> wholes[] = {
        {Setting::Channel, "15", 15},    {Setting::Channel, " 7 ", 7},     {Setting::Channel, "7.0", 7},
        {Setting::Channel, "16", {}},    {Setting::Channel, "99", {}},     {Setting::Channel, "-1", {}},
        {Setting::Channel, "7.5", {}},   {Setting::Channel, "seven", {}},  {Setting::Channel, "", {}},
        {Setting::Volume, "0", 0},       {Setting::Volume, "127", 127},    {Setting::Volume, "128", {}},
        {Setting::Volume, "-1", {}},     {Setting::Volume, "1e9", {}},     {Setting::Volume, "loud", {}},
        {Setting::BaseKey, "11", 11},    {Setting::BaseKey, "12", {}},     {Setting::BaseKey, "-2", {}},
        {Setting::InstrumentIndex, "127", 127}, {Setting::InstrumentIndex, "128", {}},
        {Setting::InstrumentIndex, "12.5", {}},
        // Any position: a device beyond those there are is the opening's to refuse.
        {Setting::MidiDeviceIndex, "0", 0}, {Setting::MidiDeviceIndex, "9", 9}, {Setting::MidiDeviceIndex, "-1", {}},
        {Setting::MidiDeviceIndex, "1.5", {}}, {Setting::MidiDeviceIndex, "99999999999", {}},
        {Setting::LanguageIndex, "0", 0}, {Setting::LanguageIndex, "0.0", 0}, {Setting::LanguageIndex, "2", {}},
        {Setting::LanguageIndex, "-1", {}}, {Setting::LanguageIndex, "abc", {}},
        // Only the formats the Option dialog offers.
        {Setting::SBits, "8", 8},        {Setting::SBits, " 16", 16},      {Setting::SBits, "12", {}},
        {Setting::SBits, "24", {}},      {Setting::SSample, "48000", 48000}, {Setting::SSample, "44100.0", 44100},
        {Setting::SSample, "46000", {}}, {Setting::SSample, "22050", {}},
        // Any interval a timer takes.
        {Setting::Tempo1, "250", 250},   {Setting::Tempo1, "65535", 65535}, {Setting::Tempo1, "0", {}},
        {Setting::Tempo1, "fast", {}},   {Setting::Tempo2, "1", 1},        {Setting::Tempo2, "65536", {}},
        {Setting::Tempo2, "-5", {}},
    };
    ExpectReads(wholes);

    const ReadCase<FlagSetting, bool> flags[] = {
        {Setting::Freq[0], "False", false}, {Setting::Freq[0], "false", false}, {Setting::Freq[0], "no", {}},
        {Setting::Freq[0], "0", {}},        {Setting::Freq[2], "TRUE", true},   {Setting::Freq[2], "yes", {}},
        {Setting::Freq[2], "1", {}},        {Setting::Freq[3], " True", {}},    {Setting::Freq[3], "", {}},
    };
    ExpectReads(flags);

    const ReadCase<TextSetting, QString> texts[] = {
        {Setting::LanguageName, "Indonesia", QStringLiteral("Indonesia")},
        {Setting::LanguageName, "ENGLISH", QStringLiteral("ENGLISH")},
        {Setting::LanguageName, "Klingon", {}},
        {Setting::LanguageName, " English", {}},
        {Setting::LanguageName, "", {}},
        {Setting::InstrumentName, "Acoustic Grand Piano", QStringLiteral("Acoustic Grand Piano")},
        {Setting::MidiDeviceName, "", {}},
    };
    ExpectReads(texts);
}

} // namespace
