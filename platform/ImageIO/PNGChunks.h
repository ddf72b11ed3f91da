#pragma once
// PNG's container, as the platform's two PNG writers (the still image and the
// recorded animation) write it: the signature, then chunks, each of a
// big-endian length, a four-letter type, its data and the CRC-32 of type and
// data.

#include <zlib.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace png {

inline constexpr std::array<std::uint8_t, 8> signature{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
// Length, type and CRC around a chunk's data.
inline constexpr std::size_t chunkFraming = 12;

inline void put32(std::vector<std::uint8_t>& out, std::uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<std::uint8_t>(value >> shift));
}

inline std::array<std::uint8_t, 4> bigEndian32(std::uint32_t value)
{
    return {static_cast<std::uint8_t>(value >> 24), static_cast<std::uint8_t>(value >> 16),
            static_cast<std::uint8_t>(value >> 8), static_cast<std::uint8_t>(value)};
}

// What goes before a chunk's data: its length and its type.
inline std::array<std::uint8_t, 8> chunkStart(const char* type, std::size_t size)
{
    const std::array<std::uint8_t, 4> length = bigEndian32(static_cast<std::uint32_t>(size));
    return {length[0], length[1], length[2], length[3], static_cast<std::uint8_t>(type[0]),
            static_cast<std::uint8_t>(type[1]), static_cast<std::uint8_t>(type[2]), static_cast<std::uint8_t>(type[3])};
}

// What goes after it: the CRC-32 of its type and its data.
inline std::array<std::uint8_t, 4> chunkEnd(const char* type, const std::uint8_t* data, std::size_t size)
{
    uLong crc = crc32_z(0, reinterpret_cast<const Bytef*>(type), 4);
    if (size > 0)
        crc = crc32_z(crc, data, size);
    return bigEndian32(static_cast<std::uint32_t>(crc));
}

// A whole chunk, at the end of `out`.
inline void putChunk(std::vector<std::uint8_t>& out, const char* type, const std::uint8_t* data, std::size_t size)
{
    const std::array<std::uint8_t, 8> start = chunkStart(type, size);
    const std::array<std::uint8_t, 4> end = chunkEnd(type, data, size);
    out.insert(out.end(), start.begin(), start.end());
    if (size > 0)
        out.insert(out.end(), data, data + size);
    out.insert(out.end(), end.begin(), end.end());
}

}
