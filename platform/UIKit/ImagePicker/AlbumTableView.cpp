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
    // Fewer albums than before: still scrolled within them.
    setContentOffset(contentOffset());
    setNeedsDisplay();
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
    const auto first = static_cast<std::size_t>(std::max<CGFloat>(0, std::floor(top / rowHeight)));
    const auto end = std::min(library_->albums.size(), static_cast<std::size_t>(std::ceil((top + height) / rowHeight)));
    const std::shared_ptr<photos::ThumbnailLoader> loader = loader_.lock();
    if (loader)
        loader->beginPass();
    for (std::size_t index = first; index < end; ++index) {
        const photos::Album& album = library_->albums[index];
        const CGFloat y = static_cast<CGFloat>(index) * rowHeight;
        picker::drawPhotoSquare(cairo, loader.get(), album.photos.empty() ? nullptr : &album.photos.front(),
                                CGRectMake(1, y + 1, thumbnailSide, thumbnailSide));
        const CGFloat textLeft = thumbnailSide + 11;
        // Appended in place: GCC 12 warns, wrongly, of overlapping copies when
        // literals are concatenated around a string at -O3.
        std::string count = "(";
        count += std::to_string(album.photos.size());
        count += ')';
        const double countWidth = picker::textWidth(cairo, count, 17, picker::Weight::regular);
        const CGFloat nameRoom = width - textLeft - 30 - static_cast<CGFloat>(countWidth) - 6;
        // A name too long for its room ends in an ellipsis, not mid-letter.
        const std::string name = picker::fittingText(cairo, album.name, nameRoom, 18, picker::Weight::bold);
        const double nameWidth = std::min<double>(picker::textWidth(cairo, name, 18, picker::Weight::bold), nameRoom);
        picker::drawText(cairo, name, CGRectMake(textLeft, y, nameRoom, rowHeight), 18, picker::Weight::bold,
                         picker::Align::left, nameBlack);
        picker::drawText(cairo, count, CGRectMake(textLeft + static_cast<CGFloat>(nameWidth) + 6, y, static_cast<CGFloat>(countWidth) + 1, rowHeight), 17,
                         picker::Weight::regular, picker::Align::left, countGrey);
        picker::drawText(cairo, "\u203A", CGRectMake(width - 24, y, 14, rowHeight), 24, picker::Weight::bold,
                         picker::Align::centre, chevronGrey);
        picker::fillRectangle(cairo, CGRectMake(0, y + rowHeight - 1, width, 1), separatorGrey);
    }
    if (loader)
        loader->endPass();
}

void AlbumTableView::tapped(CGPoint inContent)
{
    if (!library_ || !tapHandler_ || inContent.y < 0)
        return;
    const auto index = static_cast<std::size_t>(inContent.y / rowHeight);
    if (index < library_->albums.size())
        tapHandler_(index);
}
