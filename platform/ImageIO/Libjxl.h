#pragma once
// libjxl and its thread pool, opened on first use: libjxl brings Little CMS,
// Highway and Brotli, which a run that meets no JPEG XL photo does without
// (the colour module loads Little CMS only when a photo has colour to
// convert). The library opened is the one the headers here belong to: its
// interface changes from one minor version to the next.

#include <jxl/decode.h>
#include <jxl/resizable_parallel_runner.h>
#include <jxl/version.h>

#include <string>

namespace imageio {

#define PELORIN_LIBJXL_FUNCTIONS(function)       \
    function(JxlDecoderCreate)                   \
    function(JxlDecoderDestroy)                  \
    function(JxlDecoderSubscribeEvents)          \
    function(JxlDecoderSetKeepOrientation)       \
    function(JxlDecoderSetUnpremultiplyAlpha)    \
    function(JxlDecoderSetParallelRunner)        \
    function(JxlDecoderSetInput)                 \
    function(JxlDecoderCloseInput)               \
    function(JxlDecoderProcessInput)             \
    function(JxlDecoderGetBasicInfo)             \
    function(JxlDecoderSetPreferredColorProfile) \
    function(JxlDecoderGetColorAsEncodedProfile) \
    function(JxlDecoderGetICCProfileSize)        \
    function(JxlDecoderGetColorAsICCProfile)     \
    function(JxlDecoderImageOutBufferSize)       \
    function(JxlDecoderSetImageOutBuffer)        \
    function(JxlDecoderSetImageOutCallback)

#define PELORIN_LIBJXL_THREADS_FUNCTIONS(function)  \
    function(JxlResizableParallelRunner)            \
    function(JxlResizableParallelRunnerCreate)      \
    function(JxlResizableParallelRunnerSetThreads)  \
    function(JxlResizableParallelRunnerDestroy)

#define PELORIN_LIBJXL_POINTER(name) decltype(&::name) name = nullptr;

struct Libjxl {
    PELORIN_LIBJXL_FUNCTIONS(PELORIN_LIBJXL_POINTER)
};

struct LibjxlThreads {
    PELORIN_LIBJXL_THREADS_FUNCTIONS(PELORIN_LIBJXL_POINTER)
};

#undef PELORIN_LIBJXL_POINTER

// The library, loaded once for the process (any thread); none with the
// reason when it cannot be.
const Libjxl* libjxl(std::string& failure);
// Its thread pool; none where it cannot be opened (JPEG XL is then decoded
// on the calling thread alone).
const LibjxlThreads* libjxlThreads();

// The format argument that libjxl before 0.9 took, unused, in its colour
// profile calls.
#if JPEGXL_NUMERIC_VERSION < JPEGXL_COMPUTE_NUMERIC_VERSION(0, 9, 0)
#define PELORIN_JXL_UNUSED_FORMAT nullptr,
#else
#define PELORIN_JXL_UNUSED_FORMAT
#endif

}
