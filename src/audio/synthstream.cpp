/*
 * Finds the sound module's stream maker by its symbol and hands the request to it.
 */
#include "audio/synthstream.h"

#include "app/kit/soundmodule.h"

std::unique_ptr<SynthStream> SynthStream::open(const Request &request, QString &error)
{
    auto *open = SoundModule<OpenSynthStreamFunction>(kOpenSynthStreamSymbol, &error);
    return open ? open(request, error) : nullptr;
}
