#pragma once
// libheif, opened on first use: it starts the HEVC and AV1 decoders it
// carries when it is loaded, which costs a program that never meets a HEIF
// photo a good share of its start-up, and it brings five libraries into the
// global scope that every later symbol lookup searches.

#include <libheif/heif.h>

#include <string>

namespace imageio {

// The functions the HEIF decoder calls, under their own names.
#define PELORIN_LIBHEIF_FUNCTIONS(function)              \
    function(heif_init)                                  \
    function(heif_have_decoder_for_format)               \
    function(heif_context_alloc)                         \
    function(heif_context_free)                          \
    function(heif_context_set_maximum_image_size_limit)  \
    function(heif_context_read_from_memory_without_copy) \
    function(heif_context_get_primary_image_handle)      \
    function(heif_image_handle_release)                  \
    function(heif_image_handle_get_width)                \
    function(heif_image_handle_get_height)               \
    function(heif_image_handle_has_alpha_channel)        \
    function(heif_image_handle_get_luma_bits_per_pixel)  \
    function(heif_image_handle_is_premultiplied_alpha)   \
    function(heif_image_handle_get_list_of_thumbnail_IDs) \
    function(heif_image_handle_get_thumbnail)            \
    function(heif_image_handle_get_color_profile_type)   \
    function(heif_image_handle_get_raw_color_profile_size) \
    function(heif_image_handle_get_raw_color_profile)    \
    function(heif_image_handle_get_nclx_color_profile)   \
    function(heif_nclx_color_profile_free)               \
    function(heif_decoding_options_alloc)                \
    function(heif_decoding_options_free)                 \
    function(heif_decode_image)                          \
    function(heif_image_release)                         \
    function(heif_image_get_plane_readonly)              \
    function(heif_image_get_width)                       \
    function(heif_image_get_height)                      \
    function(heif_image_get_bits_per_pixel)              \
    function(heif_image_get_bits_per_pixel_range)

struct Libheif {
#define PELORIN_LIBHEIF_POINTER(name) decltype(&::name) name = nullptr;
    PELORIN_LIBHEIF_FUNCTIONS(PELORIN_LIBHEIF_POINTER)
#undef PELORIN_LIBHEIF_POINTER
};

// The library, loaded and started once for the process (any thread); none
// with the reason when it cannot be.
const Libheif* libheif(std::string& failure);

}
