#pragma once

// The one owner of a libsndfile handle. Closing a file opened for writing
// writes the final lengths into its header.

#include <sndfile.h>

#include <memory>

struct SndfileClose
{
    void operator()(SNDFILE *sound) const { sf_close(sound); }
};

using SndfilePtr = std::unique_ptr<SNDFILE, SndfileClose>;
