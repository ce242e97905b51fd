#pragma once

// The hand-over between the input's thread and the recorder's writer: a
// single producer and a single consumer, no lock on either side, so the input
// never waits on the disk. When the writer falls behind, what does not fit is
// dropped rather than blocking the input.

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstring>
#include <utility>
#include <vector>

class ByteRing
{
public:
    // The capacity is a power of two at least `minimum`, so a whole number of
    // frames of any supported size fits before the wrap.
    explicit ByteRing(std::size_t minimum)
    {
        std::size_t capacity = 1;
        while (capacity < minimum)
            capacity <<= 1;
        m_buffer.resize(capacity);
        m_mask = capacity - 1;
    }

    std::size_t capacity() const { return m_buffer.size(); }

    // Producer: stores as many whole blocks of `unit` bytes as fit; returns
    // the bytes stored.
    std::size_t push(const unsigned char *data, std::size_t bytes, std::size_t unit)
    {
        const std::size_t head = m_head.load(std::memory_order_relaxed);
        const std::size_t tail = m_tail.load(std::memory_order_acquire);
        const std::size_t space = m_buffer.size() - (head - tail);
        const std::size_t n = std::min(bytes, space / unit * unit);
        const std::size_t at = head & m_mask;
        const std::size_t first = std::min(n, m_buffer.size() - at);
        std::memcpy(m_buffer.data() + at, data, first);
        std::memcpy(m_buffer.data(), data + first, n - first);
        m_head.store(head + n, std::memory_order_release);
        return n;
    }

    // Consumer: the longest stretch that can be read without a wrap.
    std::pair<const unsigned char *, std::size_t> front() const
    {
        const std::size_t tail = m_tail.load(std::memory_order_relaxed);
        const std::size_t available = m_head.load(std::memory_order_acquire) - tail;
        const std::size_t at = tail & m_mask;
        return {m_buffer.data() + at, std::min(available, m_buffer.size() - at)};
    }

    // Consumer: lets go of `bytes` read from front().
    void pop(std::size_t bytes) { m_tail.store(m_tail.load(std::memory_order_relaxed) + bytes, std::memory_order_release); }

private:
    std::vector<unsigned char> m_buffer;
    std::size_t m_mask = 0;
    std::atomic<std::size_t> m_head{0};
    std::atomic<std::size_t> m_tail{0};
};
