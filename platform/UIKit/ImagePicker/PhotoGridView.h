#pragma once
// Platform-only: an album's photos as square thumbnails, four to a row,
// newest first; "No Photos" for an album without any.

#include "Photos/PhotoLibrary.h"
#include "Photos/ThumbnailLoader.h"
#include "UIKit/ImagePicker/PickerScrollView.h"

class PhotoGridView : public PickerScrollView {
public:
    static constexpr CGFloat cellSize = 75;
    static constexpr CGFloat gap = 4;
    static constexpr int columns = 4;

    void show(const photos::Album* album, photos::ThumbnailLoader* loader);

    // The square of the photo at that index, in the content's coordinates.
    static CGRect cellRect(std::size_t index);
    // The photo's square in this view's coordinates, scrolled into view first.
    CGPoint revealPhoto(std::size_t index);

protected:
    ~PhotoGridView() override = default;

    CGFloat contentHeight() const override;
    void drawContent(cairo_t* cairo, CGFloat top, CGFloat height) override;
    void tapped(CGPoint inContent) override;
    std::size_t itemCount() const override;
    std::size_t itemsPerRow() const override { return columns; }
    CGRect itemRect(std::size_t item) const override { return cellRect(item); }

private:
    const photos::Album* album_ = nullptr;
    photos::ThumbnailLoader* loader_ = nullptr;
};
