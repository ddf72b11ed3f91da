#pragma once
// Whether this build carries AddressSanitizer, whose runtime the decoder's
// confinement must leave room for (Confinement.cpp, DecoderProcess.h).

namespace sandbox {

#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool sanitizedBuild = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool sanitizedBuild = true;
#else
inline constexpr bool sanitizedBuild = false;
#endif
#else
inline constexpr bool sanitizedBuild = false;
#endif

}
