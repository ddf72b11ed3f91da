#pragma once
// Platform-only: the library's albums, one row each: the newest photo's
// thumbnail, the album's name and its count of photos.

#include "Photos/PhotoLibrary.h"
#include "Photos/ThumbnailLoader.h"
#include "UIKit/ImagePicker/PickerScrollView.h"

class AlbumTableView : public PickerScrollView {
public:
    static constexpr CGFloat rowHeight = 57;

    void show(const photos::Library* library, photos::ThumbnailLoader* loader);
    // The middle of the album's row in this view's coordinates, scrolled into view first.
    CGPoint revealAlbum(std::size_t index);

protected:
    ~AlbumTableView() override = default;

    CGFloat contentHeight() const override;
    void drawContent(cairo_t* cairo, CGFloat top, CGFloat height) override;
    void tapped(CGPoint inContent) override;
    std::size_t itemCount() const override;
    CGRect itemRect(std::size_t item) const override;

private:
    const photos::Library* library_ = nullptr;
    photos::ThumbnailLoader* loader_ = nullptr;
};
