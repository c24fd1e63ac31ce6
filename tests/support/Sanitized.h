#pragma once

// Whether the tests are built with AddressSanitizer or ThreadSanitizer, which
// reserve terabytes of address space: no address-space limit can be set on a
// program built with them, so the tests that set one skip then.
namespace testing_support {

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

}  // namespace testing_support
