#pragma once

// Whether the tests are built with AddressSanitizer, which reserves terabytes
// of address space: no address-space limit can be set on a program built with
// it, so the tests that set one skip then.
namespace testing_support {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

}  // namespace testing_support
