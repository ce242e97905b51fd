#pragma once

// The recording format the Option dialog chose, as stored.

// Reads "SBits" and "SSample" into RecordBits and RecordSampleRate. Only the
// formats the Option dialog offers are taken; anything else (empty, or a
// value edited by hand) gives "16" and "44100". Start-up and the Record
// Control's load both read the format through here.
void ReadRecordFormat();
