#pragma once
// A file written under a name of its own beside its target and renamed over
// the target only once it is whole: a failure, or an end without commit(),
// leaves no half-written file under the target's name.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace backend {

class StagedFile {
public:
    // A new file staged for `path`, or none with the reason (the folder is
    // missing or cannot be written, the path is a folder) in `failure`.
    static std::unique_ptr<StagedFile> create(const std::string& path, std::string& failure);
    ~StagedFile();
    StagedFile(const StagedFile&) = delete;
    StagedFile& operator=(const StagedFile&) = delete;

    // Appends; false once any write has failed (the reason in failure()).
    bool write(const void* data, std::size_t size);
    // Overwrites bytes already written, at `offset` from the start.
    bool writeAt(std::uint64_t offset, const void* data, std::size_t size);
    // Flushes the file to the disk and puts it under the target's name.
    bool commit();

    const std::string& failure() const { return failure_; }

private:
    StagedFile(int descriptor, std::string stagedPath, std::string targetPath);
    bool flush();
    bool writeAll(std::uint64_t offset, const char* data, std::size_t size);
    bool fail();

    int descriptor_;
    std::string stagedPath_;
    std::string targetPath_;
    std::string buffer_;
    std::uint64_t written_ = 0;   // bytes handed to the file so far
    std::string failure_;
    bool committed_ = false;
};

}
