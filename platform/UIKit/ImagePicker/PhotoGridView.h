#pragma once
// Platform-only: an album's photos as square thumbnails, four to a row,
// newest first; "No Photos" for an album without any.
//
// A touch keeps the view it came down in, so this view can outlive the picker
// that made it: it shares the album it shows, and holds the picker's
// thumbnail loader only weakly (grey squares once the loader has gone).

#include "Photos/PhotoLibrary.h"
#include "Photos/ThumbnailLoader.h"
#include "UIKit/ImagePicker/PickerScrollView.h"

#include <memory>
#include <optional>
#include <string>

class PhotoGridView : public PickerScrollView {
public:
    static constexpr CGFloat cellSize = 75;
    static constexpr CGFloat gap = 4;
    static constexpr int columns = 4;

    // From the top.
    void show(std::shared_ptr<const photos::Album> album, std::weak_ptr<photos::ThumbnailLoader> loader);
    // The album as it is now, where it was scrolled to, the focus kept.
    void update(std::shared_ptr<const photos::Album> album);
    const photos::Album* album() const { return album_.get(); }
    // The photo being opened, by its path, shown darkened wherever its
    // square is (the album may change, or another be shown, meanwhile), with
    // a spinner turned `step` twelfths once given; none when no photo is
    // being opened.
    void setOpening(std::optional<std::string> path, std::optional<int> step = std::nullopt);
    const std::optional<std::string>& opening() const { return opening_; }
    std::optional<int> spinnerStep() const { return spinnerStep_; }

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
    std::shared_ptr<const photos::Album> album_;
    std::weak_ptr<photos::ThumbnailLoader> loader_;
    std::optional<std::string> opening_;
    std::optional<int> spinnerStep_;
};
