#pragma once

// The JACK server, as the sound and MIDI sides ask about it: whether one
// runs, without starting one, and libjack kept quiet while nobody runs one.

// Whether a JACK server answers (without starting one).
bool JackServerAnswers();

// Keeps libjack's diagnostics ("Cannot connect to server socket" and the
// like, printed whenever no server runs) off stderr from then on.
void SilenceJackDiagnostics();
