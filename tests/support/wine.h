// Whether the tests run under wine, and the skip for what wine cannot answer.
#pragma once

#include <gtest/gtest.h>

namespace zu::test {

// True only for a Windows build running under wine; false on Windows itself
// and on every other system.
bool under_wine();

}  // namespace zu::test

// For the few services wine answers differently from Windows: such a test is
// skipped under wine, with the reason, rather than made to pass against wine.
#define ZU_SKIP_UNDER_WINE(why) \
  if (::zu::test::under_wine()) GTEST_SKIP() << "wine cannot answer this: " << (why)
