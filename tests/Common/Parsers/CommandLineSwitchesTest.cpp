/*
 * Checks how a command line is split at slashes into a map from switch names to values. Each table
 * row parses one line and looks up one name, and a separate test covers runs of slashes. Names are
 * matched with case.
 */
#include "CommandLineSwitches.h"

#include <gtest/gtest.h>

namespace klp {
namespace {

struct SwitchCase {
  const wchar_t* commandLine;
  const wchar_t* name;
  bool present;
  // Compared only when the switch is present, so an absent row leaves it null.
  const wchar_t* value;
};

class SwitchMapTest : public ::testing::TestWithParam<SwitchCase> {};

TEST_P(SwitchMapTest, FindsSwitchAndValue) {
  const SwitchCase& c = GetParam();
  const SwitchMap switches = ParseSwitches(c.commandLine);
  const auto it = switches.find(c.name);
  // Stops the test on a mismatch, before the end iterator could be dereferenced.
  ASSERT_EQ(it != switches.end(), c.present) << c.commandLine;
  if (c.present) EXPECT_EQ(it->second, c.value) << c.commandLine;
}

// A repeated switch keeps its last value, so "/Name 1 /Name 2" gives 2. Text before the first
// slash becomes a name too, with its quotes kept.
INSTANTIATE_TEST_SUITE_P(
    Cases, SwitchMapTest,
    ::testing::Values(
        SwitchCase{L"setup.exe /DebugMode", L"DebugMode", true, L""},
        SwitchCase{L"setup.exe /debugmode", L"DebugMode", false, nullptr},
        SwitchCase{L"setup.exe /DebugMode 1", L"DebugMode", true, L"1"},
        SwitchCase{L"setup.exe //DebugMode", L"DebugMode", true, L""},
        SwitchCase{L"setup.exe /Name \"a b\"", L"Name", true, L"a b"},
        SwitchCase{L"setup.exe /Name  \t x \x01", L"Name", true, L"x"},
        SwitchCase{L"setup.exe /Name \"", L"Name", true, L"\""},
        SwitchCase{L"setup.exe /Name 1 /Name 2", L"Name", true, L"2"},
        SwitchCase{L"\"C:\\setup.exe\" /silent", L"\"C:\\setup.exe\"", true, L""},
        SwitchCase{L"/a/b", L"b", true, L""}));

TEST(SwitchMapTest, RunsOfSlashesMakeNoEmptyTokens) {
  const SwitchMap switches = ParseSwitches(L"x ///a///b");
  EXPECT_EQ(switches.count(L""), 0u);
  EXPECT_EQ(switches.count(L"a"), 1u);
  EXPECT_EQ(switches.count(L"b"), 1u);
}

}  // namespace
}  // namespace klp
