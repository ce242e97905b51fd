/*
 * Looks up the lister and the opener in the sound module by symbol. If either is missing, the list
 * is empty and no connection can be opened.
 */
#include "input/midisources.h"

#include "app/kit/soundmodule.h"

MidiSourceList::MidiSourceList()
{
    if (auto *make = SoundModule<MakeMidiSourceListerFunction>(kMakeMidiSourceListerSymbol))
        m_lister = make();
}

MidiSourceList::~MidiSourceList() = default;

QList<MidiSource> MidiSourceList::list()
{
    return m_lister ? m_lister->list() : QList<MidiSource>{};
}

std::unique_ptr<MidiSourceConnection> MidiSourceConnection::open(const MidiSource &source, Deliver deliver)
{
    auto *open = SoundModule<OpenMidiSourceFunction>(kOpenMidiSourceSymbol);
    return open ? open(source, std::move(deliver)) : nullptr;
}
