/*
 * Holds the single installed tap in an atomic pointer read on the synthesizer's thread for each
 * block, plus a waker that installing a tap calls so a resting output runs again. SetSynthTap
 * waits until no feed is in progress, so once it returns the previous tap is no longer called.
 */
#include "audio/synthtap.h"

#include <atomic>
#include <mutex>
#include <thread>

namespace {

std::atomic<SynthTap *> s_tap{nullptr};
// Blocks being handed over right now; a tap is let go only once none is.
std::atomic<int> s_feeding{0};

std::mutex s_wakerMutex;
void (*s_wake)(void *) = nullptr;
void *s_wakeUser = nullptr;

} // namespace

void SetSynthTap(SynthTap *tap)
{
    s_tap.store(tap, std::memory_order_seq_cst);
    if (tap) {
        const std::lock_guard lock(s_wakerMutex);
        if (s_wake)
            s_wake(s_wakeUser);
    }
    // A feed raises s_feeding before it loads the pointer, so waiting for zero covers any feed
    // that might still hold the old tap; later feeds see the new one under seq_cst order.
    while (s_feeding.load(std::memory_order_seq_cst) != 0)
        std::this_thread::yield();
}

bool SynthTapInstalled()
{
    return s_tap.load(std::memory_order_relaxed) != nullptr;
}

void SetSynthTapWaker(void (*wake)(void *user), void *user)
{
    const std::lock_guard lock(s_wakerMutex);
    s_wake = wake;
    s_wakeUser = user;
}

void ClearSynthTapWaker(void *user)
{
    const std::lock_guard lock(s_wakerMutex);
    if (s_wakeUser != user)
        return;
    s_wake = nullptr;
    s_wakeUser = nullptr;
}

void FeedSynthTap(const float *left, const float *right, std::size_t frames, unsigned int rate)
{
    s_feeding.fetch_add(1, std::memory_order_seq_cst);
    if (SynthTap *tap = s_tap.load(std::memory_order_seq_cst))
        tap->rendered(left, right, frames, rate);
    s_feeding.fetch_sub(1, std::memory_order_seq_cst);
}
