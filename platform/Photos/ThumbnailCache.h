#pragma once
// The desktop's shared thumbnail cache (the freedesktop.org Thumbnail Managing
// Standard): a PNG file a photo, at most 128 pixels a side in
// $XDG_CACHE_HOME/thumbnails/normal, at most 256 in .../large, named by the
// MD5 of the photo's file URI,
// that records the URI, the photo's modification time and its size
// (Thumb::URI, Thumb::MTime, Thumb::Size). A thumbnail counts only while
// these still match the photo; one without a size, by its URI and time.
// Written as the file managers write them: through a temporary file renamed
// into place, folders only the user may enter, files only the user may read.

#include "Photos/PhotoLibrary.h"
#include "Photos/Thumbnail.h"

#include <string>

class NSData;

namespace photos {

// "file://" and the absolute path, each byte outside the characters a URI
// path may hold written as %XX.
std::string fileURI(const std::string& absolutePath);
// The lowercase hexadecimal MD5 of the URI, then ".png".
std::string thumbnailFileName(const std::string& uri);

// The thumbnail that the bytes of a cached file hold for the photo: none
// unless they are a whole PNG of a thumbnail's size whose Thumb::URI and
// Thumb::MTime (text before its image data, where thumbnailers write them)
// match the photo.
Thumbnail cachedThumbnail(NSData* bytes, const Photo& photo);

class ThumbnailCache {
public:
    // No folder: a cache that holds nothing and keeps nothing.
    explicit ThumbnailCache(std::string folder, ThumbnailKind kind = ThumbnailKind::normal)
        : folder_(std::move(folder)), kind_(kind)
    {
    }
    // $XDG_CACHE_HOME/thumbnails/normal, or ~/.cache/thumbnails/normal (or
    // .../large).
    static std::string defaultFolder(ThumbnailKind kind = ThumbnailKind::normal);
    // The cache of the other kind beside this one: the folder next to this
    // one, named after the kind.
    ThumbnailCache ofKind(ThumbnailKind kind) const;

    const std::string& folder() const { return folder_; }
    ThumbnailKind kind() const { return kind_; }
    // The longest side of the thumbnails it keeps.
    std::size_t side() const { return sideOf(kind_); }
    std::string pathFor(const Photo& photo) const;

    // The cached thumbnail of the photo, if there is one that still matches it.
    Thumbnail read(const Photo& photo) const;
    // Keeps the thumbnail for the photo; false with the reason.
    bool write(const Photo& photo, const Thumbnail& thumbnail, std::string& failure) const;

private:
    std::string folder_;
    ThumbnailKind kind_;
};

}
