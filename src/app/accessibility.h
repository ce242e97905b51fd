#pragma once

// What assistive technology (a screen reader, a switch device) finds on the
// piano: each key is a button named by the note it sounds, whose press plays
// it as a mouse press and release does; the labels that act as buttons (the
// MENU, TOOL and HELP labels, the About box's OK) are buttons named by their
// captions, whose press is a click on them.

#include <QString>

class QObject;

// Installs the accessible faces of the piano's keys and of the labels that
// act as buttons; once is enough, later calls change nothing.
void InstallAccessibility();

// What a key is called: its note in the current naming ("C4", "C♯4", or
// "Do4" with the Indonesian captions), then the label shown on it, if any.
QString KeyAccessibleName(int index, const QString &label);

// How long the press action holds a key down before it lets go.
constexpr int kKeyActionHoldMs = 300;
