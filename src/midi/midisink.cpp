/*
 * Turns a packed short message into the bytes a port sends, or no bytes when it is malformed.
 */
#include "midi/midisink.h"

std::vector<unsigned char> MidiMessageBytes(std::uint32_t message)
{
    const auto status = static_cast<unsigned char>(message & 0xFF);
    const auto data1 = static_cast<unsigned char>((message >> 8) & 0xFF);
    const auto data2 = static_cast<unsigned char>((message >> 16) & 0xFF);
    // Example: 0x00403C90 yields the bytes 0x90, 0x3C, 0x40.
    if (status < 0x80 || status >= 0xF0 || data1 > 0x7F)
        return {};
    switch (status & 0xF0) {
    case 0xC0:
    case 0xD0:
        return {status, data1};
    default:
        if (data2 > 0x7F)
            return {};
        return {status, data1, data2};
    }
}
