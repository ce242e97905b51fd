/*
 * Checks how notes are named: KeyNoteName names a key from its offset plus BaseKey, with key 0 at
 * base 0 named C3, while NoteName takes a note number from 0 to 127 and gives an empty string
 * outside it. CurrentNoteNaming picks solfège only once a language is applied and it is
 * "Indonesia".
 */
#include "app/kit/globals.h"
#include "midi/notenames.h"
#include "testsupport.h"

#include <gtest/gtest.h>

namespace {

TEST(NoteNames, KeysAreNamedByTheNoteTheySoundWithItsOctave)
{
    struct Case
    {
        int key, baseKey;
        const char *letters, *solfege;
    };
    // Key plus base counts semitones up from C3: key 40 at base 11 is 51, four octaves and three
    // semitones, so D♯7.
    const Case cases[] = {
        {0, 0, "C3", "Do3"},    {1, 0, "C♯3", "Do♯3"}, {12, 0, "C4", "Do4"},  {9, 0, "A3", "La3"},
        {11, 0, "B3", "Si3"},   {7, 0, "G3", "Sol3"},  {40, 0, "E6", "Mi6"},  {0, 11, "B3", "Si3"},
        {40, 11, "D♯7", "Re♯7"}, {1, 2, "D♯3", "Re♯3"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "key " << c.key << " base " << c.baseKey);
        BaseKey = static_cast<std::int16_t>(c.baseKey);
        EXPECT_EQ(KeyNoteName(c.key, NoteNaming::Letters), QString::fromUtf8(c.letters));
        EXPECT_EQ(KeyNoteName(c.key, NoteNaming::Solfege), QString::fromUtf8(c.solfege));
    }
    // Puts BaseKey, left at 2 by the loop, back to its default.
    ResetGlobals();
    EXPECT_EQ(NoteName(-1, NoteNaming::Letters), QString());
    EXPECT_EQ(NoteName(128, NoteNaming::Letters), QString());
    EXPECT_EQ(NoteName(0, NoteNaming::Letters), QStringLiteral("C-1"));
}

TEST(NoteNames, SolfegeGoesWithTheIndonesianCaptions)
{
    ResetGlobals();
    EXPECT_EQ(CurrentNoteNaming(), NoteNaming::Letters);
    LanguageName = QStringLiteral("Indonesia");
    EXPECT_EQ(CurrentNoteNaming(), NoteNaming::Letters) << "no language applied yet";
    LanguageApplied = true;
    EXPECT_EQ(CurrentNoteNaming(), NoteNaming::Solfege);
    LanguageName = QStringLiteral("English");
    EXPECT_EQ(CurrentNoteNaming(), NoteNaming::Letters);
    // Leaves the language globals at their defaults for later tests.
    ResetGlobals();
}

} // namespace
