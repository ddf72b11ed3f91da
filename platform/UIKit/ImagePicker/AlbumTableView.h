#pragma once
// Platform-only: the library's albums, one row each: the newest photo's
// thumbnail, the album's name and its count of photos.
//
// A touch keeps the view it came down in, so this view can outlive the picker
// that made it: it shares the library it shows, and holds the picker's
// thumbnail loader only weakly (grey squares once the loader has gone).

#include "Photos/PhotoLibrary.h"
#include "Photos/ThumbnailLoader.h"
#include "UIKit/ImagePicker/PickerScrollView.h"

#include <memory>

class AlbumTableView : public PickerScrollView {
public:
    static constexpr CGFloat rowHeight = 57;

    void show(std::shared_ptr<const photos::Library> library, std::weak_ptr<photos::ThumbnailLoader> loader);
    // The library as it is now, where it was scrolled to, the focus kept.
    void update(std::shared_ptr<const photos::Library> library);

protected:
    ~AlbumTableView() override = default;

    CGFloat contentHeight() const override;
    void drawContent(cairo_t* cairo, CGFloat top, CGFloat height) override;
    void tapped(CGPoint inContent) override;
    std::size_t itemCount() const override;
    CGRect itemRect(std::size_t item) const override;

private:
    std::shared_ptr<const photos::Library> library_;
    std::weak_ptr<photos::ThumbnailLoader> loader_;
};
