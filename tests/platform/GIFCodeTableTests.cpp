// GIF data whose LZW code table fills up, decoded against the indices it was
// made of. Encoders that defer the clear code go on with the table full,
// all 4096 codes of 12 bits in use, and clear it later or never.

#include "ImageTestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <random>
#include <string>

namespace {

std::array<std::uint8_t, 3> colourOf(int index)
{
    return {std::uint8_t(index), std::uint8_t(255 - index), std::uint8_t(index * 37)};
}

Bytes noise(std::size_t count, int colours)
{
    std::mt19937 random(7);
    Bytes indices(count);
    for (std::uint8_t& index : indices)
        index = std::uint8_t(random() % unsigned(colours));
    return indices;
}

struct CodeTableCase {
    const char* name;
    int width, height;
    int minimumCodeSize;   // 2 to 8: as many bits as the indices take
    std::function<Bytes(std::size_t count)> indices;
    bool leadingClear;
    std::size_t codesWhileFull;   // before a clear code; SIZE_MAX for none
};

void PrintTo(const CodeTableCase& row, std::ostream* os) { *os << row.name; }

// Each fills the table: noise of 4 colours in about 25,000 pixels, of 256 in
// about 4,000; one colour in 8,370,186, its strings growing a pixel a code
// up to 4,091 pixels, each code used right as it is made (the code that is
// not in the table yet, and at last the 4096th).
const CodeTableCase codeTableCases[] = {
    {"noise of four colours, the table full and never cleared", 200, 200, 2, [](std::size_t n) { return noise(n, 4); },
     true, SIZE_MAX},
    {"the same without a clear code to start", 200, 200, 2, [](std::size_t n) { return noise(n, 4); }, false,
     SIZE_MAX},
    {"noise of 256 colours, the table full and never cleared", 128, 128, 8,
     [](std::size_t n) { return noise(n, 256); }, true, SIZE_MAX},
    {"a clear code right after the code that fills the table", 200, 200, 2,
     [](std::size_t n) { return noise(n, 4); }, true, 1},
    {"a clear code 3000 codes after the table filled", 200, 200, 2, [](std::size_t n) { return noise(n, 4); }, true,
     3000},
    {"one colour up to the longest strings", 4096, 2048, 2, [](std::size_t n) { return Bytes(n, 3); }, true,
     SIZE_MAX},
};

class GIFCodeTable : public testing::TestWithParam<CodeTableCase> {};

TEST_P(GIFCodeTable, AFullTableDecodesToItsIndices)
{
    const CodeTableCase& row = GetParam();
    const std::size_t count = std::size_t(row.width) * std::size_t(row.height);
    const Bytes indices = row.indices(count);
    std::vector<std::array<std::uint8_t, 3>> palette;
    for (int index = 0; index < 1 << row.minimumCodeSize; ++index)
        palette.push_back(colourOf(index));
    GIFFrame image;
    image.width = row.width;
    image.height = row.height;
    image.data = lzwData(indices, row.minimumCodeSize, row.leadingClear, row.codesWhileFull);
    const Bytes file = encodeGIF(row.width, row.height, palette, {image});

    std::string failure, warning;
    Ref<CGImage> decoded = decodeWhole(file, &failure, &warning);
    ASSERT_TRUE(decoded) << failure;
    EXPECT_EQ(warning, "");
    ASSERT_EQ(CGImageGetWidth(decoded), std::size_t(row.width));
    ASSERT_EQ(CGImageGetHeight(decoded), std::size_t(row.height));
    std::size_t wrong = 0, firstWrong = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const Colour pixel = pixelAt(decoded, i % std::size_t(row.width), i / std::size_t(row.width));
        const auto expected = colourOf(indices[i]);
        if (pixel != Colour{expected[0], expected[1], expected[2], 255} && wrong++ == 0)
            firstWrong = i;
    }
    EXPECT_EQ(wrong, 0u) << "the first at pixel " << firstWrong;
}

INSTANTIATE_TEST_SUITE_P(Data, GIFCodeTable, testing::ValuesIn(codeTableCases),
                         [](const testing::TestParamInfo<CodeTableCase>& info) { return testNameOf(info.param.name); });

}
