#pragma once

// What a wave device command returns: 0, or one of these.

#include <cstdint>

enum WaveError : std::int32_t {
    kWaveOk = 0,
    kWaveErrUnknownCommand = 301,
    kWaveErrBadParameter = 302,
    kWaveErrAliasInUse = 303,
    kWaveErrNoSuchAlias = 304,
    kWaveErrBusy = 305,         // the format cannot change while recording
    kWaveErrNoInput = 306,      // no input device, or it refused the format
    kWaveErrInputFailed = 307,  // the input broke down while recording
    kWaveErrWriteFailed = 308,  // the temporary file could not be made or written
    kWaveErrSaveFailed = 309,   // the recording could not be stored under the name
    kWaveErrNothingRecorded = 310,
};
