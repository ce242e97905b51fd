#pragma once

// Names of the notes the keys sound, for labels on the keys and for what a
// screen reader says: the name and the octave, middle C (MIDI note 60) being
// C4. Sharps are written with the sharp sign, never with "#".

#include <QString>

enum class NoteNaming
{
    Letters, // C4, C♯4, D4 ...
    Solfege, // Do4, Do♯4, Re4 ... (the Indonesian captions)
};

// The name of a MIDI note 0..127; empty outside.
QString NoteName(int midiNote, NoteNaming naming);

// The note key 0..40 sounds at the current base key.
QString KeyNoteName(int key, NoteNaming naming);

// Solfège while the Indonesian captions are shown, letters otherwise.
NoteNaming CurrentNoteNaming();
