/*
 * Decodes a JPEG, stretches it to power-of-two sides and uploads it as a texture. pick runs these
 * steps in order on one thread, handing malloc'd buffers from one to the next, and BareStretch
 * does the middle step through two pixman images that borrow those buffers. The texture name is
 * the one thing kept between picks.
 */
#include "BareTexturePipeline.h"

#include <jpeglib.h>
#include <pixman.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <stdexcept>

namespace bench {

namespace {

using Buffer = std::unique_ptr<std::uint8_t, decltype(&std::free)>;

// Doubles until the power is greater than the side or reaches the limit: 3024 gives 4096, but an
// exact 4096 gives 8192 where the limit allows it.
GLsizei textureSide(unsigned side, GLint largest)
{
    GLsizei power = 2;
    while (power <= static_cast<GLsizei>(side) && power < largest)
        power *= 2;
    return std::min(power, static_cast<GLsizei>(largest));
}

}

struct BareStretch::Images {
    pixman_image_t* source;
    pixman_image_t* destination;
};

// Both pixman images use the caller's memory without a copy, so the buffers must outlive this
// object. The source format ignores its fourth byte and counts as opaque.
BareStretch::BareStretch(const void* source, int width, int height, int stride, void* destination,
                         int destinationWidth, int destinationHeight)
    : images_(new Images{pixman_image_create_bits(PIXMAN_x8b8g8r8, width, height,
                                                  static_cast<std::uint32_t*>(const_cast<void*>(source)), stride),
                         pixman_image_create_bits(PIXMAN_a8b8g8r8, destinationWidth, destinationHeight,
                                                  static_cast<std::uint32_t*>(destination), destinationWidth * 4)}),
      width_(destinationWidth), height_(destinationHeight)
{
    pixman_transform_t scale;
    // The transform maps destination pixels back to source ones, hence source over destination:
    // 4032 over 4096 is 0.984375.
    pixman_transform_init_scale(&scale, pixman_double_to_fixed(double(width) / destinationWidth),
                                pixman_double_to_fixed(double(height) / destinationHeight));
    pixman_image_set_transform(images_->source, &scale);
    pixman_image_set_filter(images_->source, PIXMAN_FILTER_BILINEAR, nullptr, 0);
    // Samples that fall just outside the photo take the edge pixel; without this, transparent
    // black would blend into the borders.
    pixman_image_set_repeat(images_->source, PIXMAN_REPEAT_PAD);
}

BareStretch::~BareStretch()
{
    pixman_image_unref(images_->source);
    pixman_image_unref(images_->destination);
}

void BareStretch::run() const
{
    // SRC overwrites the destination instead of blending with it, so repeated runs do the same
    // work and give the same pixels.
    pixman_image_composite32(PIXMAN_OP_SRC, images_->source, nullptr, images_->destination, 0, 0, 0, 0, 0, 0, width_,
                             height_);
}

void BareTexturePipeline::pick(const std::string& path)
{
    std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "rb"), &std::fclose);
    if (!file)
        throw std::runtime_error("cannot read " + path);
    jpeg_decompress_struct info{};
    jpeg_error_mgr errors{};
    info.err = jpeg_std_error(&errors);
    jpeg_create_decompress(&info);
    jpeg_stdio_src(&info, file.get());
    jpeg_read_header(&info, TRUE);
    // Reading the header sets a default output format, so this choice has to come after it and
    // before decompression starts.
    info.out_color_space = JCS_EXT_RGBX;
    jpeg_start_decompress(&info);
    const unsigned width = info.output_width, height = info.output_height;
    const std::size_t stride = std::size_t{width} * 4;
    Buffer decoded(static_cast<std::uint8_t*>(std::malloc(stride * height)), &std::free);
    if (!decoded)
        throw std::runtime_error("no memory for the decoded photo");
    // Each read advances output_scanline, which both moves the row pointer and ends the loop.
    while (info.output_scanline < height) {
        JSAMPROW row = decoded.get() + info.output_scanline * stride;
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);

    GLint largest = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &largest);
    const GLsizei textureWidth = textureSide(width, largest), textureHeight = textureSide(height, largest);
    Buffer texels(static_cast<std::uint8_t*>(std::calloc(std::size_t(textureWidth) * textureHeight, 4)), &std::free);
    if (!texels)
        throw std::runtime_error("no memory for the texture's pixels");
    // The temporary releases its pixman images at the end of this statement, before the decoded
    // pixels they point to are freed.
    BareStretch(decoded.get(), int(width), int(height), int(stride), texels.get(), textureWidth, textureHeight).run();
    decoded.reset();

    if (texture_)
        glDeleteTextures(1, &texture_);
    glGenTextures(1, &texture_);
    glBindTexture(GL_TEXTURE_2D, texture_);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, textureWidth, textureHeight, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.get());
    // The default minifying filter needs mipmaps, and with level 0 alone the texture would be
    // incomplete.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    // Waits for the upload to finish, so that a caller's clock covers it.
    glFinish();
}

}
