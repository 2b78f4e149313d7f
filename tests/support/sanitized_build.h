#pragma once
// Whether the tests were built under AddressSanitizer or ThreadSanitizer. A sanitizer's runtime
// must be the first library a program loads and adds memory and threads of its own, so tests that
// preload a library into the host or measure its memory or threads skip or widen under one.

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool sanitized_build = true;
#elif defined(__has_feature)
constexpr bool sanitized_build =
    __has_feature(address_sanitizer) || __has_feature(thread_sanitizer);
#else
constexpr bool sanitized_build = false;
#endif
