// CCacheFlush: a sweep through a block larger than the processor's caches, so that the run timed
// after it finds none of its picture in them; the sizes then compare at the memory's speed, not
// at that of the cache the smaller pictures fit in.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class CCacheFlush {
public:
    // nBytes: at least twice the last-level cache. The block is written once, so that it is
    // backed by memory of its own (pages never written all read as one page of zeros).
    explicit CCacheFlush(std::size_t nBytes = std::size_t{64} << 20)
        : m_words(nBytes / sizeof(std::uint64_t), 1)
    {}

    // Reads a word of every cache line of the block; the lines it leaves behind are clean, so
    // the timed run pays no write-back for them.
    void operator()() const
    {
        std::uint64_t nSum = 0;
        for (std::size_t i = 0; i < m_words.size(); i += kLineWords)
            nSum += m_words[i];
        m_nSink = nSum;
    }

private:
    static constexpr std::size_t kLineWords = 64 / sizeof(std::uint64_t);
    std::vector<std::uint64_t> m_words;
    mutable volatile std::uint64_t m_nSink = 0;
};
