#include "Foundation/NSData.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

Ref<NSData> NSData::dataWithBytes(const void* bytes, std::size_t length)
{
    const auto* first = static_cast<const std::uint8_t*>(bytes);
    return dataWithBytes(std::vector<std::uint8_t>(first, first + (bytes ? length : 0)));
}

Ref<NSData> NSData::dataWithBytes(std::vector<std::uint8_t> bytes)
{
    Ref<NSData> data = alloc<NSData>();
    data->bytes_ = std::move(bytes);
    return data;
}

Ref<NSData> NSData::dataWithContentsOfFile(const std::string& path, std::string* failure)
{
    auto fail = [&](int error) -> Ref<NSData> {
        if (failure)
            *failure = std::strerror(error);
        return nullptr;
    };
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"), &std::fclose);
    if (!file)
        return fail(errno);
    std::vector<std::uint8_t> bytes;
    std::uint8_t chunk[65536];
    for (;;) {
        const std::size_t got = std::fread(chunk, 1, sizeof chunk, file.get());
        bytes.insert(bytes.end(), chunk, chunk + got);
        if (got < sizeof chunk)
            break;
    }
    if (std::ferror(file.get()))
        return fail(errno ? errno : EIO);
    return dataWithBytes(std::move(bytes));
}
