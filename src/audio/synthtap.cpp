#include "audio/synthtap.h"

#include <atomic>
#include <thread>

namespace {

std::atomic<SynthTap *> s_tap{nullptr};
// Blocks being handed over right now; a tap is let go only once none is.
std::atomic<int> s_feeding{0};

} // namespace

void SetSynthTap(SynthTap *tap)
{
    s_tap.store(tap, std::memory_order_seq_cst);
    while (s_feeding.load(std::memory_order_seq_cst) != 0)
        std::this_thread::yield();
}

void FeedSynthTap(const float *left, const float *right, std::size_t frames, unsigned int rate)
{
    s_feeding.fetch_add(1, std::memory_order_seq_cst);
    if (SynthTap *tap = s_tap.load(std::memory_order_seq_cst))
        tap->rendered(left, right, frames, rate);
    s_feeding.fetch_sub(1, std::memory_order_seq_cst);
}
