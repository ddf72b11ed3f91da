#pragma once
// The least that putting a JPEG file on a texture takes: libjpeg-turbo
// decodes it to RGBX, pixman stretches it (bilinear, edges padded) over a
// buffer of the texture's power-of-two sides, and glTexImage2D uploads the
// buffer into a new texture, which replaces the last one. One thread; the
// decoded pixels are freed once stretched, before the upload.

#include <GLES/gl.h>

#include <memory>
#include <string>

namespace bench {

// pixman on its own: RGBX pixels stretched over premultiplied RGBA ones,
// bilinear, edges padded, in one pixman_image_composite32.
class BareStretch {
public:
    BareStretch(const void* source, int width, int height, int stride, void* destination, int destinationWidth,
                int destinationHeight);
    ~BareStretch();
    BareStretch(const BareStretch&) = delete;
    BareStretch& operator=(const BareStretch&) = delete;
    void run() const;

private:
    struct Images;
    std::unique_ptr<Images> images_;
    int width_, height_;
};

class BareTexturePipeline {
public:
    // The OpenGL ES context must be current. Throws std::runtime_error when
    // the file cannot be decoded or a buffer cannot be had.
    void pick(const std::string& path);
    GLuint texture() const { return texture_; }

private:
    GLuint texture_ = 0;
};

}
