#include "UIKit/ImagePicker/PickMemory.h"

#include <gtest/gtest.h>

namespace {

constexpr std::uint64_t MiB = std::uint64_t{1} << 20;

// What a pick needs at its height, against what the texture alone needs (its
// buffer beside the driver's copy): a photo that streams adds only what its
// drawing ahead holds (the drawn buffer, slabs of rows, the decoder), which
// goes before the copy is made; one decoded whole keeps its pixels beside
// both, and one turned upright holds them twice over while it is opened,
// before the texture's buffer is made.
TEST(PickMemory, APickNeedsTheTextureTwiceOverAndWhatItsDecodingHoldsBesideIt)
{
    const struct {
        const char* name;
        imageio::Properties photo;
        std::uint64_t fileBytes;
        std::uint64_t beyondTheTexture;   // at the pick's height, beyond its buffer and the driver's copy
    } cases[] = {
        {"12-megapixel JPEG, streamed", {.format = imageio::Format::jpeg, .width = 4032, .height = 3024,
                                         .rowsInOrder = true}, 3 * MiB, 0},
        {"progressive 12-megapixel JPEG, decoded whole", {.format = imageio::Format::jpeg, .width = 4032,
                                                           .height = 3024}, 3 * MiB, 4032 * 3024 * 4},
        {"96-megapixel JPEG, streamed", {.format = imageio::Format::jpeg, .width = 12000, .height = 8000,
                                         .rowsInOrder = true}, 30 * MiB, 0},
        // Its rows outweigh the largest texture: they stream as it is drawn, as every streamed photo's do.
        {"JPEG wider than the largest texture, streamed", {.format = imageio::Format::jpeg, .width = 20000,
                                                            .height = 1000, .rowsInOrder = true}, MiB, 0},
        // Wider than the largest texture, and turned: its pixels twice over outweigh the texture's.
        {"photo wider than the largest texture, turned", {.format = imageio::Format::jpeg, .width = 40000,
                                                           .height = 1000, .orientation = 6}, 0,
         2 * std::uint64_t{40000} * 1000 * 4 - 2 * std::uint64_t{16384} * 1024 * 4},
    };
    for (const auto& [name, photo, fileBytes, beyondTheTexture] : cases) {
        SCOPED_TRACE(name);
        const picker::PickMemory needed = picker::pickMemory(photo, fileBytes);
        EXPECT_EQ(needed.buffer, std::uint64_t{needed.textureWidth} * needed.textureHeight * 4);
        EXPECT_EQ(needed.total(), 2 * needed.buffer + beyondTheTexture);
        EXPECT_FALSE(picker::refusalFor(photo, needed, needed.total()));
        EXPECT_TRUE(picker::refusalFor(photo, needed, needed.total() - 1));
    }
}

}
