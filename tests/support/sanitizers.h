// Whether the tests are built with the address sanitizer: a few end-to-end tests size their
// work or skip limits that the sanitizer's own memory and descriptors cannot live under.
#pragma once

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TORVEK_TEST_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define TORVEK_TEST_ASAN 1
#endif
