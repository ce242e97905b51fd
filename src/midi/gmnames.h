#pragma once

// The names of the 128 General MIDI instruments, by program number: what the
// Instrument dialog lists and stores, and what anything else that names an
// instrument says. They are the program's own names, a few shorter than the
// standard's ("Shaku", "Bottle Blow"); saved settings hold them as they are.

#include <QString>

constexpr int kGeneralMidiProgramCount = 128;

// The instrument of program 0..127; empty outside.
QString GeneralMidiName(int program);
