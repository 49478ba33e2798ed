// main() of every cross-built test program. A script error inside a test
// would show the engine's error box and end the process with exit code 0;
// under Xvfb nobody would close the box. The watcher closes it, and ctest
// only counts a run as passed when gtest printed its summary.
#include <gtest/gtest.h>

#include "MessageBoxDriver.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  klp::test::MessageBoxDriver scriptErrors([](const klp::test::MessageBoxInfo& box) {
    if (box.caption == L":-( 杯具，脚本执行时发生错误") {
      fwprintf(stderr, L"script error box: %ls\n", box.text.c_str());
      return IDOK;
    }
    return 0;  // not ours to answer
  });
  return RUN_ALL_TESTS();
}
