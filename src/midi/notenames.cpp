/*
 * Names MIDI notes by looking up the pitch class in one of two twelve-entry tables and adding an
 * octave number, with note 60 in octave 4. A key's name first adds the lowest key note and the
 * base key, and the naming follows the shown language.
 */
#include "midi/notenames.h"

#include "midi/modmidi.h"

#include "app/kit/globals.h"
#include "app/kit/shownlanguage.h"

#include <array>

namespace {

constexpr std::array<const char16_t *, 12> kLetters = {u"C",  u"C♯", u"D",  u"D♯", u"E",  u"F",
                                                       u"F♯", u"G",  u"G♯", u"A",  u"A♯", u"B"};
constexpr std::array<const char16_t *, 12> kSolfege = {u"Do",   u"Do♯", u"Re",   u"Re♯", u"Mi",  u"Fa",
                                                       u"Fa♯", u"Sol", u"Sol♯", u"La",  u"La♯", u"Si"};

} // namespace

QString NoteName(int midiNote, NoteNaming naming)
{
    if (midiNote < 0 || midiNote > 127)
        return {};
    const auto &names = naming == NoteNaming::Solfege ? kSolfege : kLetters;
    // Example: note 61 is index 1, and its octave is 61 / 12 - 1 = 4, so letters give C♯4.
    return QString::fromUtf16(names[static_cast<std::size_t>(midiNote % 12)]) + QString::number(midiNote / 12 - 1);
}

QString KeyNoteName(int key, NoteNaming naming)
{
    return NoteName(kLowestKeyNote + BaseKey + key, naming);
}

NoteNaming CurrentNoteNaming()
{
    return IndonesianShown() ? NoteNaming::Solfege : NoteNaming::Letters;
}
