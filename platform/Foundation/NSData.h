#pragma once
// An immutable run of bytes.

#include "Foundation/FileFailureNotifications.h"
#include "Foundation/NSObject.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class NSString;

class NSData : public NSObject {
public:
    static Ref<NSData> dataWithBytes(const void* bytes, std::size_t length);
    static Ref<NSData> dataWithBytes(std::vector<std::uint8_t> bytes);
    // The file's bytes, or none when it cannot be read (the reason in `failure`, when given).
    static Ref<NSData> dataWithContentsOfFile(const std::string& path, std::string* failure = nullptr);

    const std::uint8_t* bytes() const { return bytes_.data(); }
    std::size_t length() const { return bytes_.size(); }

    // Writes the bytes to the path, replacing any file there. Atomically:
    // through a StagedFile, so that the path holds the old bytes or the new,
    // never a part. Otherwise straight to the path. False (with the reason,
    // when asked) on failure, which is also posted as NSDataWriteDidFailNotification.
    bool writeToFile(NSString* path, bool atomically, std::string* failure = nullptr) const;

protected:
    ~NSData() override = default;

private:
    std::vector<std::uint8_t> bytes_;
};
