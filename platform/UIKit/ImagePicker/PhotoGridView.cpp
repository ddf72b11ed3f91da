/*
 * Lays out an album's photos in a fixed grid, draws the rows in sight and turns taps into photo
 * indexes. cellRect() is the one source of positions: drawing, tapping, revealing and the item
 * rectangles all use it. The photo being opened is remembered by path, apart from the album, so
 * show() and update() leave it alone and drawing finds its square again wherever it now is.
 */
#include "UIKit/ImagePicker/PhotoGridView.h"

#include "UIKit/ImagePicker/PickerDrawing.h"

#include <algorithm>
#include <cmath>

namespace {
// 79 points from one cell's edge to the next; four columns and the leading gap make 4 + 4 * 79 =
// 320.
constexpr CGFloat rowPitch = PhotoGridView::cellSize + PhotoGridView::gap;
constexpr picker::Colour noPhotosGrey{0.50, 0.50, 0.53};
}

void PhotoGridView::show(std::shared_ptr<const photos::Album> album, std::weak_ptr<photos::ThumbnailLoader> loader)
{
    album_ = std::move(album);
    loader_ = std::move(loader);
    stopScrolling();
    setContentOffset(0);
    setFocusedItem(std::nullopt);
}

void PhotoGridView::update(std::shared_ptr<const photos::Album> album)
{
    album_ = std::move(album);
    keepWithinItems();
}

void PhotoGridView::setOpening(std::optional<std::string> path, std::optional<int> step)
{
    // The path is tested before it is moved from on the next line. A step without a path is
    // discarded, so a spinner never remains without a photo.
    spinnerStep_ = path ? step : std::nullopt;
    opening_ = std::move(path);
    setNeedsDisplay();
}

CGRect PhotoGridView::cellRect(std::size_t index)
{
    // Index 5 is row 1, column 1, so its cell starts at 4 + 79 = 83 both across and down.
    const auto row = static_cast<CGFloat>(index / columns);
    const auto column = static_cast<CGFloat>(index % columns);
    return CGRectMake(gap + column * rowPitch, gap + row * rowPitch, cellSize, cellSize);
}

CGFloat PhotoGridView::contentHeight() const
{
    const std::size_t count = album_ ? album_->photos.size() : 0;
    // Rounds up so that a part-filled row gets its full height: 5 photos make 2 rows, 162 points
    // in all.
    const auto rows = static_cast<CGFloat>((count + columns - 1) / columns);
    return gap + rows * rowPitch;
}

CGPoint PhotoGridView::revealPhoto(std::size_t index)
{
    const CGRect cell = cellRect(index);
    scrollToShow(cell.origin.y - gap, cell.origin.y + cell.size.height + gap);
    // Gives the centre of the cell, not its corner. The offset must be read after the scroll, or
    // the point would be where the cell was before.
    return CGPointMake(cell.origin.x + cell.size.width / 2, cell.origin.y + cell.size.height / 2 - contentOffset());
}

void PhotoGridView::drawContent(cairo_t* cairo, CGFloat top, CGFloat height)
{
    if (!album_ || album_->photos.empty()) {
        // Centred in the visible strip rather than in the content, so it stays in the middle at
        // any offset.
        picker::drawText(cairo, "No Photos", CGRectMake(0, top, bounds().size.width, height), 20, picker::Weight::bold,
                         picker::Align::centre, noPhotosGrey);
        return;
    }
    const std::size_t count = album_->photos.size();
    // With top 100 and height 400, rows 1 to 6 are drawn, indexes 4 to 27, cut short at the
    // album's last photo.
    const auto firstRow = static_cast<std::size_t>(std::max<CGFloat>(0, std::floor((top - gap) / rowPitch)));
    const auto endRow = static_cast<std::size_t>(std::ceil((top + height) / rowPitch));
    const std::shared_ptr<photos::ThumbnailLoader> loader = loader_.lock();
    if (loader)
        loader->beginPass(picker::thumbnailKindAt(contentScaleFactor()));
    for (std::size_t index = firstRow * columns; index < std::min(count, endRow * columns); ++index) {
        const photos::Photo& photo = album_->photos[index];
        picker::drawPhotoSquare(cairo, loader.get(), &photo, cellRect(index));
        if (opening_ && photo.path == *opening_)
            picker::drawOpeningSquare(cairo, cellRect(index), spinnerStep_);
    }
    if (loader)
        loader->endPass();
}

void PhotoGridView::tapped(CGPoint inContent)
{
    if (!album_)
        return;
    const CGFloat column = std::floor((inContent.x - gap) / rowPitch);
    const CGFloat row = std::floor((inContent.y - gap) / rowPitch);
    // A point right of the fourth column must be refused here, or its index would be that of the
    // first photo in the next row.
    if (column < 0 || column >= columns || row < 0)
        return;
    const auto index = static_cast<std::size_t>(row) * columns + static_cast<std::size_t>(column);
    // Each pitch includes the gap after its cell, so the cell itself is tested too: x = 80 falls
    // in column 0, whose cell ends at 79, and chooses nothing.
    if (index < album_->photos.size() && CGRectContainsPoint(cellRect(index), inContent))
        itemChosen(index);
}

std::size_t PhotoGridView::itemCount() const
{
    return album_ ? album_->photos.size() : 0;
}
