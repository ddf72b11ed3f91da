#pragma once
// The bytes of one message between the program and a decoder: numbers in
// the machine's own order (both ends are the same build on the same
// machine), strings as a 32-bit length and their bytes. A reader never reads
// past the message: a field that is not all there fails the read.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

namespace sandbox {

class MessageWriter {
public:
    template <typename Number>
    void put(Number value)
    {
        static_assert(std::is_arithmetic_v<Number> || std::is_enum_v<Number>);
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(&value);
        bytes_.insert(bytes_.end(), bytes, bytes + sizeof value);
    }
    void putString(const std::string& text)
    {
        put(static_cast<std::uint32_t>(text.size()));
        bytes_.insert(bytes_.end(), text.begin(), text.end());
    }
    const std::vector<std::uint8_t>& bytes() const { return bytes_; }
    std::size_t size() const { return bytes_.size(); }

private:
    std::vector<std::uint8_t> bytes_;
};

class MessageReader {
public:
    MessageReader(const std::uint8_t* bytes, std::size_t size) : bytes_(bytes), size_(size) {}

    template <typename Number>
    bool get(Number& value)
    {
        static_assert(std::is_arithmetic_v<Number> || std::is_enum_v<Number>);
        if (size_ - offset_ < sizeof value)
            return false;
        std::memcpy(&value, bytes_ + offset_, sizeof value);
        offset_ += sizeof value;
        return true;
    }
    // At most `limit` bytes long.
    bool getString(std::string& text, std::size_t limit)
    {
        std::uint32_t length = 0;
        if (!get(length) || length > limit || length > size_ - offset_)
            return false;
        text.assign(reinterpret_cast<const char*>(bytes_ + offset_), length);
        offset_ += length;
        return true;
    }
    std::size_t remaining() const { return size_ - offset_; }
    bool atEnd() const { return offset_ == size_; }

private:
    const std::uint8_t* bytes_;
    std::size_t size_;
    std::size_t offset_ = 0;
};

}
