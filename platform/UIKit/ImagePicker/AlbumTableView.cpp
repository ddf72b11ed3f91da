/*
 * Draws a photo library's albums as rows of equal height and turns taps back into album indexes.
 * show() and update() store the library that the height, the drawing, the tap handling and the
 * item methods all read; without one, the list is empty. Row positions are derived from the index
 * and rowHeight alone, so drawing, tapping and itemRect() must keep to the same arithmetic.
 * Drawing takes a strong hold on the loader for one pass and draws without thumbnails when it is
 * gone.
 */
#include "UIKit/ImagePicker/AlbumTableView.h"

#include "UIKit/ImagePicker/PickerDrawing.h"

#include <algorithm>
#include <cmath>

namespace {
constexpr CGFloat thumbnailSide = AlbumTableView::rowHeight - 2;
constexpr picker::Colour nameBlack{0, 0, 0};
constexpr picker::Colour countGrey{0.50, 0.50, 0.53};
constexpr picker::Colour separatorGrey{0.88, 0.88, 0.88};
constexpr picker::Colour chevronGrey{0.60, 0.60, 0.62};
}

void AlbumTableView::show(std::shared_ptr<const photos::Library> library, std::weak_ptr<photos::ThumbnailLoader> loader)
{
    library_ = std::move(library);
    loader_ = std::move(loader);
    // The new library is already stored, so contentHeight() answers for it when the offset is set
    // again. The list stays where it was, while the focus is cleared.
    setContentOffset(contentOffset());
    setFocusedItem(std::nullopt);
}

void AlbumTableView::update(std::shared_ptr<const photos::Library> library)
{
    library_ = std::move(library);
    keepWithinItems();
}

CGFloat AlbumTableView::contentHeight() const
{
    return library_ ? static_cast<CGFloat>(library_->albums.size()) * rowHeight : 0;
}

void AlbumTableView::drawContent(cairo_t* cairo, CGFloat top, CGFloat height)
{
    if (!library_)
        return;
    const CGFloat width = bounds().size.width;
    // Only rows that touch the visible strip are drawn. With top 100 and height 400, first is 1
    // and end is 9, so rows 1 to 8 are drawn; a top above the content counts as row 0.
    const auto first = static_cast<std::size_t>(std::max<CGFloat>(0, std::floor(top / rowHeight)));
    const auto end = std::min(library_->albums.size(), static_cast<std::size_t>(std::ceil((top + height) / rowHeight)));
    // Held until endPass(), so the loader cannot be destroyed halfway through the pass.
    const std::shared_ptr<photos::ThumbnailLoader> loader = loader_.lock();
    if (loader)
        loader->beginPass(picker::thumbnailKindAt(contentScaleFactor()));
    for (std::size_t index = first; index < end; ++index) {
        const photos::Album& album = library_->albums[index];
        const CGFloat y = static_cast<CGFloat>(index) * rowHeight;
        // An album without photos passes no photo. The square is 55 points high and starts a point
        // down, so it ends where the separator begins, at y + 56.
        picker::drawPhotoSquare(cairo, loader.get(), album.photos.empty() ? nullptr : &album.photos.front(),
                                CGRectMake(1, y + 1, thumbnailSide, thumbnailSide));
        const CGFloat textLeft = thumbnailSide + 11;
        // Appended in place: GCC 12 warns, wrongly, of overlapping copies when
        // literals are concatenated around a string at -O3.
        std::string count = "(";
        count += std::to_string(album.photos.size());
        count += ')';
        const auto countWidth = static_cast<CGFloat>(picker::textWidth(cairo, count, 17, picker::Weight::regular));
        const CGFloat textRight = width - 30;
        // The count is measured first and the name gets what remains, so a long name cannot push
        // the count out. In a view 320 wide with a count 30 wide, the name has 290 - 66 - 30 - 6 =
        // 188 points.
        const CGFloat nameRoom = textRight - textLeft - countWidth - 6;
        // The name begins at the row's reading edge, and its count follows
        // it in reading order: to its left for a name read right to left.
        const bool rightToLeft = picker::readsRightToLeft(cairo, album.name);
        const CGFloat nameLeft = rightToLeft ? textRight - nameRoom : textLeft;
        const auto nameWidth = static_cast<CGFloat>(picker::drawText(
            cairo, album.name, CGRectMake(nameLeft, y, nameRoom, rowHeight), 18, picker::Weight::bold,
            picker::Align::leading, nameBlack));
        // Placed by the width the name really took. A name read right to left that fills its 188
        // points puts the count at 290 - 188 - 6 - 30 = 66, exactly textLeft.
        const CGFloat countLeft = rightToLeft ? textRight - nameWidth - 6 - countWidth : textLeft + nameWidth + 6;
        picker::drawText(cairo, count, CGRectMake(countLeft, y, countWidth + 1, rowHeight), 17, picker::Weight::regular,
                         picker::Align::leading, countGrey);
        picker::drawText(cairo, "\u203A", CGRectMake(width - 24, y, 14, rowHeight), 24, picker::Weight::bold,
                         picker::Align::centre, chevronGrey);
        picker::fillRectangle(cairo, CGRectMake(0, y + rowHeight - 1, width, 1), separatorGrey);
    }
    if (loader)
        loader->endPass();
}

void AlbumTableView::tapped(CGPoint inContent)
{
    if (!library_ || inContent.y < 0)
        return;
    // The x position plays no part, so the whole row answers: y = 130 gives row 2. Negative
    // positions are turned away above because they have no unsigned index, and a tap below the
    // last row chooses nothing.
    const auto index = static_cast<std::size_t>(inContent.y / rowHeight);
    if (index < library_->albums.size())
        itemChosen(index);
}

std::size_t AlbumTableView::itemCount() const
{
    return library_ ? library_->albums.size() : 0;
}

CGRect AlbumTableView::itemRect(std::size_t item) const
{
    return CGRectMake(0, static_cast<CGFloat>(item) * rowHeight, bounds().size.width, rowHeight);
}
