/*
 * Checks how a lock's name is put together from a base name and an application id, and that a name
 * held through one handle is refused to a second.
 */
#include "SingleInstance.h"

#include <gtest/gtest.h>

namespace klp {
namespace {

TEST(SingleInstanceTest, NameCarriesTheApplicationIdUnlessZero) {
  EXPECT_EQ(SingleInstanceMutexName(L"", 96), L"Global\\{A043B702-166A-4FB8-9733-E2BC4713F36F}96");
  EXPECT_EQ(SingleInstanceMutexName(L"", 0), L"Global\\{A043B702-166A-4FB8-9733-E2BC4713F36F}");
  EXPECT_EQ(SingleInstanceMutexName(L"Global\\Mine", 7), L"Global\\Mine7");
}

TEST(SingleInstanceTest, SecondAcquireOfTheSameNameIsRefused) {
  const std::wstring name = SingleInstanceMutexName(L"Global\\klp-test-single-instance", 1);
  UniqueHandle first;
  ASSERT_TRUE(AcquireSingleInstance(name, first));
  EXPECT_TRUE(first);
  UniqueHandle second;
  EXPECT_FALSE(AcquireSingleInstance(name, second));
  EXPECT_FALSE(second);
  // Letting go of the first handle frees the name, so the same acquire now succeeds.
  first.reset();
  EXPECT_TRUE(AcquireSingleInstance(name, second));
}

}  // namespace
}  // namespace klp
