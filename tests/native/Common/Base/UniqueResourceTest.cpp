// The one owner of every handle kind: a handle is closed exactly once,
// whichever way its ownership ends.
#include "UniqueResource.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace klp {
namespace {

std::vector<int> closed;

struct CountingTraits {
  static int Invalid() { return -1; }
  static bool IsValid(int h) { return h >= 0; }
  static bool Close(int h) {
    closed.push_back(h);
    return h != 13;  // a handle whose close the system refuses
  }
};
using Owned = UniqueResource<int, CountingTraits>;

class UniqueResourceTest : public ::testing::Test {
 protected:
  void SetUp() override { closed.clear(); }
};

TEST_F(UniqueResourceTest, ClosesEachHandleOnceWhateverEndsItsOwnership) {
  {
    Owned a(1);
    Owned b(2);
    b = std::move(a);  // 2 goes, 1 moves on
    EXPECT_EQ(closed, std::vector<int>{2});
    Owned c(std::move(b));
    EXPECT_FALSE(a);
    EXPECT_FALSE(b);
    EXPECT_EQ(c.get(), 1);
    *c.receive() = 3;  // 1 goes before the out parameter is written
    EXPECT_EQ(closed, (std::vector<int>{2, 1}));
    Owned d(4);
    EXPECT_EQ(d.release(), 4);  // the caller's now: never closed here
  }
  EXPECT_EQ(closed, (std::vector<int>{2, 1, 3}));
}

TEST_F(UniqueResourceTest, CloseTellsWhetherTheSystemAcceptedIt) {
  Owned refused(13);
  EXPECT_FALSE(refused.close());
  EXPECT_FALSE(refused);  // given up all the same: never closed twice
  Owned accepted(5);
  EXPECT_TRUE(accepted.close());
  Owned empty;
  EXPECT_FALSE(empty.close());
  EXPECT_EQ(closed, (std::vector<int>{13, 5}));
}

// A C library's handle with NullHandleTraits, as the skin reader owns its zip.
int closedLibraryHandles = 0;
int CloseLibraryHandle(void*) { return ++closedLibraryHandles; }

TEST(NullHandleTraitsTest, ClosesOnlyAHandleThatIsThere) {
  int object = 0;
  { UniqueResource<void*, NullHandleTraits<void*, CloseLibraryHandle>> none; }
  { UniqueResource<void*, NullHandleTraits<void*, CloseLibraryHandle>> one(&object); }
  EXPECT_EQ(closedLibraryHandles, 1);
}

}  // namespace
}  // namespace klp
