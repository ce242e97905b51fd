// The key map by physical key: the tracker layout, the octave shift within
// the 41 keys, assignment, and the stored form with its hand-edited cases.

#include "common/testsupport.h"
#include "input/keymap.h"
#include "settings/modregistry.h"
#include "settings/settingstable.h"

#include <gtest/gtest.h>

namespace {

using Setting::kKeyKeyboardInput;
using Setting::kKeyMidiInput;

// XKB keycodes of a PC keyboard (evdev code + 8).
constexpr KeyCode Z = 52, S = 39, X = 53, M = 58, COMMA = 59, SLASH = 61, A = 38, Q = 24, DIGIT2 = 11,
                  RBRACKET = 35, EQUAL = 21, DIGIT4 = 13, LEFT = 113, RIGHT = 114, F1 = 67;

TEST(KeyMap, ByPositionIsTheTrackerLayout)
{
    const KeyMap map = KeyMap::byPosition();
    const struct
    {
        KeyCode code;
        int key;
    } cases[] = {
        {Z, 0}, {S, 1}, {X, 2}, {M, 11}, {COMMA, 12}, {SLASH, 16}, {Q, 12}, {DIGIT2, 13}, {EQUAL, 30}, {RBRACKET, 31},
        // Where a white key has no black key beside it the row has a gap.
        {A, -1}, {DIGIT4, -1}, {LEFT, -1}, {kSpaceKeyCode, -1}, {kEscapeKeyCode, -1},
    };
    for (const auto &c : cases)
        EXPECT_EQ(map.playedKey(c.code), c.key) << c.code;
    // A piano key may have several computer keys: C4 is both "," and Q.
    EXPECT_EQ(map.codesPlaying(12), (QList<KeyCode>{Q, COMMA}));
    EXPECT_EQ(map.octaveDownKey(), LEFT);
    EXPECT_EQ(map.octaveUpKey(), RIGHT);
}

TEST(KeyMap, TheOctaveShiftStaysWhereItStillReachesNewKeys)
{
    KeyMap map = KeyMap::byPosition();
    // Key 0 is the lowest already; one octave up reaches key 40.
    EXPECT_FALSE(map.shiftDown());
    EXPECT_TRUE(map.shiftUp());
    EXPECT_EQ(map.playedKey(Z), 12);
    EXPECT_EQ(map.playedKey(RBRACKET), -1); // 43: off the keyboard, silent
    EXPECT_EQ(map.codesPlaying(12), (QList<KeyCode>{Z}));
    EXPECT_EQ(map.codesPlaying(24), (QList<KeyCode>{Q, COMMA}));
    EXPECT_FALSE(map.shiftUp());
    EXPECT_TRUE(map.shiftDown());
    EXPECT_EQ(map.octave(), 0);

    // A map high on the keyboard may go two octaves down.
    KeyMap high;
    high.assign(Z, 30);
    EXPECT_EQ(high.lowestOctave(), -3);
    EXPECT_EQ(high.highestOctave(), 1);
}

TEST(KeyMap, AComputerKeyPlaysOnePianoKeyAndReservedKeysPlayNone)
{
    KeyMap map = KeyMap::byPosition();
    EXPECT_TRUE(map.assign(Z, 40));
    EXPECT_EQ(map.playedKey(Z), 40);
    EXPECT_FALSE(map.codesPlaying(0).contains(Z));
    EXPECT_TRUE(map.assign(F1, 40)); // a second key for the same piano key
    EXPECT_EQ(map.codesPlaying(40), (QList<KeyCode>{Z, F1}));
    for (KeyCode reserved : {kSpaceKeyCode, kEscapeKeyCode, LEFT, RIGHT})
        EXPECT_FALSE(map.assign(reserved, 3)) << reserved;
    EXPECT_FALSE(map.assign(A, 41));
    EXPECT_FALSE(map.setOctaveUpKey(Z)); // mapped
    EXPECT_FALSE(map.setOctaveUpKey(LEFT)); // the other octave key
    EXPECT_TRUE(map.setOctaveUpKey(A));
}

TEST(KeyMap, TextRoundTrip)
{
    KeyMap map = KeyMap::byPosition();
    map.assign(F1, 40);
    const std::optional<KeyMap> back = KeyMap::fromText(map.toText());
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, map);
}

class StoredKeyMap : public ::testing::Test
{
protected:
    TempSettings settings;
};

TEST_F(StoredKeyMap, SavedAndLoaded)
{
    KeyMap map = KeyMap::byPosition();
    map.assign(F1, 7);
    ASSERT_TRUE(map.setOctaveDownKey(A));
    SaveKeyMap(map);
    EXPECT_EQ(LoadKeyMap(), map);
    EXPECT_EQ(Stored(kKeyKeyboardInput, QStringLiteral("Octave Down Key")), QStringLiteral("38"));
}

TEST_F(StoredKeyMap, HandEditedNonsenseGivesTheDefaults)
{
    const struct
    {
        const char *map, *down, *up;
    } cases[] = {
        {"", "", ""},
        {"banana", "113", "114"},
        {"52=0;52=1", "113", "114"},    // one computer key, two piano keys
        {"52=41", "113", "114"},        // beyond the 41 keys
        {"52=-1", "113", "114"},
        {"65=3", "113", "114"},         // the space bar is the pedal
        {"9=3", "113", "114"},          // Escape is panic
        {"4000=3", "113", "114"},       // no keycode
        {"52=0;113=2", "113", "114"},   // the octave-down key as a note
        {"52=0;=;", "113", "114"},
    };
    for (const auto &c : cases) {
        RegWriteString(kKeyKeyboardInput, QStringLiteral("Key Map"), QString::fromLatin1(c.map));
        RegWriteString(kKeyKeyboardInput, QStringLiteral("Octave Down Key"), QString::fromLatin1(c.down));
        RegWriteString(kKeyKeyboardInput, QStringLiteral("Octave Up Key"), QString::fromLatin1(c.up));
        EXPECT_EQ(LoadKeyMap(), KeyMap::byPosition()) << c.map;
    }
    // Octave keys that are no pair keep the defaults; a good map stays.
    for (const auto &octaves : {std::pair{"114", "114"}, {"52", "114"}, {"65", "114"}, {"x", "1"}}) {
        RegWriteString(kKeyKeyboardInput, QStringLiteral("Key Map"), QStringLiteral("52=5"));
        RegWriteString(kKeyKeyboardInput, QStringLiteral("Octave Down Key"), QString::fromLatin1(octaves.first));
        RegWriteString(kKeyKeyboardInput, QStringLiteral("Octave Up Key"), QString::fromLatin1(octaves.second));
        const KeyMap loaded = LoadKeyMap();
        EXPECT_EQ(loaded.playedKey(Z), 5) << octaves.first;
        EXPECT_EQ(loaded.octaveDownKey(), LEFT) << octaves.first;
        EXPECT_EQ(loaded.octaveUpKey(), RIGHT) << octaves.first;
    }
    // The two octave keys may swap.
    RegWriteString(kKeyKeyboardInput, QStringLiteral("Octave Down Key"), QStringLiteral("114"));
    RegWriteString(kKeyKeyboardInput, QStringLiteral("Octave Up Key"), QStringLiteral("113"));
    EXPECT_EQ(LoadKeyMap().octaveDownKey(), RIGHT);
}

TEST_F(StoredKeyMap, TheOtherChoicesReadTheirDefaultsFromNonsense)
{
    for (const char *text : {"", "3", "-1", "two", "1.5"}) {
        RegWriteString(kKeyKeyboardInput, QStringLiteral("Key Labels"), QString::fromLatin1(text));
        EXPECT_EQ(ReadSetting(Setting::KeyLabels), 0) << text;
    }
    RegWriteString(kKeyKeyboardInput, QStringLiteral("Velocity By Position"), QStringLiteral("yes"));
    EXPECT_FALSE(ReadSetting(Setting::VelocityByPosition));
    RegWriteString(kKeyMidiInput, QStringLiteral("Input"), QStringLiteral("7"));
    EXPECT_EQ(ReadSetting(Setting::MidiInputChoice), 1); // all inputs
}

} // namespace
