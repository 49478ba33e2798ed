/*
 * Runs the parsers that turn layout attribute text into colours, edges, sizes and image
 * descriptions, calling each directly on literal strings with no window or skin.
 */
#include "Attributes.h"

#include <gtest/gtest.h>

namespace klp::ui {
namespace {

// Eight digits carry the alpha first, so #193F92FF keeps 0x19, while six digits gain FF. Empty
// text, a non-hex digit and ten digits all give 0.
TEST(AttributesTest, ColoursKeepTheirAlphaAndShortFormsAreOpaque) {
  struct Case {
    const wchar_t* text;
    Argb expected;
  } cases[] = {
      {L"#FF8B8989", 0xFF8B8989u}, {L"#B2464571", 0xB2464571u}, {L"#193F92FF", 0x193F92FFu},
      {L"#333333", 0xFF333333u},   {L"0x7FFFFFFF", 0x7FFFFFFFu}, {L"", 0},
      {L"#GG000000", 0},           {L"#1234567890", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(ParseColor(c.text), c.expected) << c.text;
}

TEST(AttributesTest, EdgesAndSizesReadWhatIsThere) {
  EXPECT_EQ(ParseEdges(L"270,54,270,10"), (Edges{270, 54, 270, 10}));
  // The space is skipped and the two absent numbers become 0.
  EXPECT_EQ(ParseEdges(L"0, 31"), (Edges{0, 31, 0, 0}));
  EXPECT_EQ(ParseEdges(L"-5,0,0,0"), (Edges{-5, 0, 0, 0}));
  EXPECT_EQ(ParseSize(L"640,500").cx, 640);
  EXPECT_EQ(ParseSize(L"640,500").cy, 500);
}

TEST(AttributesTest, ImageDescriptionsSplitIntoKeysOrAreABarePath) {
  auto parts = ParseImageDescription(L"file='Image/checkbox.svg' source='0,0,12,12' dest='0,1,12,13'");
  EXPECT_EQ(parts[L"file"], L"Image/checkbox.svg");
  EXPECT_EQ(parts[L"source"], L"0,0,12,12");
  EXPECT_EQ(parts[L"dest"], L"0,1,12,13");
  parts = ParseImageDescription(L"Image/BkView.png");
  EXPECT_EQ(parts.size(), 1u);
  EXPECT_EQ(parts[L"file"], L"Image/BkView.png");
  // An unclosed quote yields an empty map, not a half-read entry.
  EXPECT_TRUE(ParseImageDescription(L"file='unterminated").empty());
}

}  // namespace
}  // namespace klp::ui
