/*
 * Checks ByteRing as one writer and one reader use it. Its capacity is rounded up to a power of
 * two. push stores only the whole blocks of the given unit that fit and returns how many bytes it
 * took. front returns the readable bytes up to the wrap as a pointer and a count, and pop releases
 * them once read. The last test runs a writer thread and a reader thread against a tiny ring.
 */
#include "recording/bytering.h"

#include <gtest/gtest.h>

#include <numeric>
#include <thread>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

// Counting bytes from `first`.
Bytes Sequence(std::size_t count, unsigned char first)
{
    Bytes bytes(count);
    std::iota(bytes.begin(), bytes.end(), first);
    return bytes;
}

// Everything the ring holds, read the way the writer reads it.
Bytes Drain(ByteRing &ring)
{
    Bytes out;
    // Loops because front stops at the physical end of the ring: a wrapped fill comes out in two
    // rounds, and the loop ends when front reports zero bytes.
    for (auto [data, bytes] = ring.front(); bytes > 0; std::tie(data, bytes) = ring.front()) {
        out.insert(out.end(), data, data + bytes);
        ring.pop(bytes);
    }
    return out;
}

TEST(ByteRing, CapacityIsAPowerOfTwoSoWholeFramesMeetTheWrap)
{
    // Each pair is a requested minimum and the capacity it must round up to; 44100 * 4 * 8 =
    // 1411200 becomes 2097152.
    for (const auto &[minimum, capacity] : {std::pair<std::size_t, std::size_t>{1, 1}, {10, 16}, {16, 16}, {17, 32},
                                           {44100 * 4 * 8, 2097152}})
        EXPECT_EQ(ByteRing(minimum).capacity(), capacity) << minimum;
}

struct PushCase
{
    const char *what;
    std::size_t filled; // bytes already in the ring, pushed one by one
    std::size_t read;   // of those, already taken by the reader
    std::size_t pushed;
    std::size_t unit;
    std::size_t stored;
    std::size_t firstStretch; // what the reader gets before the wrap
};

TEST(ByteRing, StoresWholeBlocksThatFitAndDropsTheRestAcrossTheWrap)
{
    // Traced for the last case: 12 pushed and 8 read leave 4 unread at offsets 8 to 11 and 12
    // bytes free. All 12 fit, 4 at offsets 12 to 15 and 8 at 0 to 7, so front reaches from offset
    // 8 to the end, 8 bytes.
    const PushCase cases[] = {
        {"fills it exactly", 0, 0, 16, 4, 16, 16},
        {"a full ring drops the rest", 0, 0, 20, 4, 16, 16},
        {"only whole blocks", 6, 0, 12, 4, 8, 14},
        {"single bytes fill the gap", 6, 0, 12, 1, 10, 16},
        {"no room for one block", 14, 0, 4, 4, 0, 14},
        {"wraps around the end", 12, 12, 8, 4, 8, 4},
        {"wraps behind unread bytes", 12, 8, 12, 4, 12, 8},
    };
    for (const PushCase &c : cases) {
        SCOPED_TRACE(c.what);
        ByteRing ring(16);
        const Bytes old = Sequence(c.filled, 0);
        for (const unsigned char byte : old)
            ASSERT_EQ(ring.push(&byte, 1, 1), 1u);
        ring.pop(c.read);
        const Bytes fresh = Sequence(c.pushed, 100);
        EXPECT_EQ(ring.push(fresh.data(), fresh.size(), c.unit), c.stored);
        EXPECT_EQ(ring.front().second, c.firstStretch);

        Bytes expected(old.begin() + static_cast<std::ptrdiff_t>(c.read), old.end());
        expected.insert(expected.end(), fresh.begin(), fresh.begin() + static_cast<std::ptrdiff_t>(c.stored));
        EXPECT_EQ(Drain(ring), expected);
    }
}

TEST(ByteRing, EveryByteArrivesInOrderBetweenTwoThreads)
{
    // A small ring, so that the two sides wrap and meet the full and the
    // empty ring many times; the producer retries what did not fit.
    constexpr std::size_t kTotal = std::size_t(1) << 22;
    constexpr std::size_t kUnit = 4;
    ByteRing ring(64);
    // 251 is prime, so the pattern never lines up with the 64-byte ring or the block sizes, and a
    // lost, doubled or reordered byte shows as a mismatch.
    auto byteAt = [](std::size_t i) { return static_cast<unsigned char>(i % 251); };

    std::thread producer([&] {
        Bytes block;
        std::size_t sent = 0;
        for (std::size_t n = 0; sent < kTotal; ++n) {
            const std::size_t size = std::min(kUnit * (1 + n % 9), kTotal - sent);
            block.resize(size);
            for (std::size_t i = 0; i < size; ++i)
                block[i] = byteAt(sent + i);
            for (std::size_t done = 0; done < size;) {
                // A partial store leaves the rest of the block for the next try, so no byte is
                // skipped.
                const std::size_t stored = ring.push(block.data() + done, size - done, kUnit);
                if (stored == 0)
                    std::this_thread::yield();
                done += stored;
            }
            sent += size;
        }
    });

    std::size_t received = 0;
    std::int64_t firstWrong = -1;
    while (received < kTotal) {
        const auto [data, bytes] = ring.front();
        if (bytes == 0) {
            std::this_thread::yield();
            continue;
        }
        for (std::size_t i = 0; i < bytes && firstWrong < 0; ++i) {
            if (data[i] != byteAt(received + i))
                firstWrong = static_cast<std::int64_t>(received + i);
        }
        ring.pop(bytes);
        received += bytes;
    }
    producer.join();
    EXPECT_EQ(firstWrong, -1);
    EXPECT_EQ(received, kTotal);
    // With every byte counted, the ring must also be empty, so nothing extra was stored.
    EXPECT_EQ(ring.front().second, 0u);
}

} // namespace
