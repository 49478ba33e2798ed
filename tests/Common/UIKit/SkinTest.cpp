// The package in memory and the images drawn from it.
#include <gtest/gtest.h>

#include "GdiplusSession.h"
#include "KitFixture.h"
#include "SkinArchive.h"
#include "SkinResources.h"
#include "SvgImage.h"
#include "TestPaths.h"

namespace klp::ui {
namespace {

using test::BuildDir;

TEST(SkinArchiveTest, ReadsEntriesByPathAndRefusesWhatIsNotThere) {
  const std::string bytes = test::ReadFile(BuildDir() + L"\\tests\\uikit-test-skin.zip");
  CSkinArchive skin;
  ASSERT_TRUE(skin.Open(bytes.data(), bytes.size()));
  std::string xml;
  EXPECT_TRUE(skin.Read(L"font.xml", xml));
  EXPECT_NE(xml.find("微软雅黑"), std::string::npos);
  EXPECT_TRUE(skin.Read(L"Layout\\Test.xml", xml)) << "backslashes name the same entry";
  EXPECT_FALSE(skin.Read(L"Layout/Missing.xml", xml));
  // The string still held Test.xml from the read before, so this shows that a failed read clears
  // its output instead of leaving old content.
  EXPECT_TRUE(xml.empty());
  EXPECT_TRUE(skin.Contains(L"Image/bk@125.png"));
}

TEST(SkinArchiveTest, NotAZipLeavesThePackageEmpty) {
  // The text starts with the signature of a zip entry, so looking at the first bytes alone would
  // not be enough to refuse it.
  const std::string junk = "PK\x03\x04 this is no archive";
  CSkinArchive skin;
  EXPECT_FALSE(skin.Open(junk.data(), junk.size()));
  EXPECT_FALSE(skin.IsOpen());
  std::string bytes;
  EXPECT_FALSE(skin.Read(L"font.xml", bytes));
}

// The tests on this fixture need only the skin loaded for the suite. None of them calls Open, so
// window and driver stay null.
class SkinImageTest : public test::KitTest {};

TEST_F(SkinImageTest, RasterVariantFollowsTheScaleFactor) {
  struct Case {
    int scale;
    int width;
    double pixelsPerUnit;
  } cases[] = {{100, 8, 1.0}, {125, 10, 1.25}, {150, 12, 1.5}, {175, 8, 1.0}, {200, 8, 1.0}};
  for (const Case& c : cases) {
    const Image image = CSkinResources::Instance().GetImage(L"Image/bk.png", c.scale);
    ASSERT_TRUE(image) << c.scale;
    EXPECT_EQ(image.Width(), c.width) << c.scale;
    EXPECT_DOUBLE_EQ(image.pixelsPerUnit, c.pixelsPerUnit) << c.scale;
  }
  EXPECT_FALSE(CSkinResources::Instance().GetImage(L"Image/none.png", 100));
}

TEST_F(SkinImageTest, SvgIsDrawnAtTheScaleItIsAskedFor) {
  const Image at100 = CSkinResources::Instance().GetImage(L"Image/sprite.svg", 100);
  const Image at150 = CSkinResources::Instance().GetImage(L"Image/sprite.svg", 150);
  EXPECT_EQ(at100.Width(), 80);
  EXPECT_EQ(at100.Height(), 10);
  // Unlike a raster image, the drawing itself grows with the scale: 80 by 10 times 1.5 is 120 by
  // 15.
  EXPECT_EQ(at150.Width(), 120);
  EXPECT_EQ(at150.Height(), 15);
}

// Reads one pixel of a rendered SVG as 0xAARRGGBB (not premultiplied).
uint32_t SvgPixel(const std::string& svg, int x, int y) {
  auto bitmap = RenderSvg(svg, 1.0);
  // The marker's alpha is 0xDE, or 222, so a failed rendering cannot pass the check for an alpha
  // near 128.
  if (!bitmap) return 0xDEADBEEF;
  Gdiplus::Color c;
  bitmap->GetPixel(x, y, &c);
  return c.GetValue();
}

TEST_F(SkinImageTest, SvgSubsetFillsStrokesGradientsAndGroupOpacity) {
  std::string shapes;
  ASSERT_TRUE(CSkinResources::Instance().Skin().Read(L"Image/shapes.svg", shapes));
  // Group at 50 % opacity: a half-transparent blue circle.
  const uint32_t circle = SvgPixel(shapes, 30, 10);
  EXPECT_NEAR(static_cast<int>(circle >> 24), 128, 3);
  // Blue stays at full strength because the colour is not premultiplied; otherwise half opacity
  // would bring it down to about 0x80.
  EXPECT_EQ(circle & 0xFF, 0xFFu);
  // Gradient from black to white across the path's box.
  EXPECT_LT(SvgPixel(shapes, 1, 5) & 0xFF, 0x30u);
  EXPECT_GT(SvgPixel(shapes, 8, 5) & 0xFF, 0xC0u);
  // Stroke of width 2 on y = 18; the corner outside every shape is clear.
  EXPECT_EQ(SvgPixel(shapes, 10, 18) & 0xFFFFFF, 0xFF0000u);
  EXPECT_EQ(SvgPixel(shapes, 39, 19) >> 24, 0u);
  // Well-formed XML with another root element is refused just like text that is not XML.
  EXPECT_EQ(RenderSvg("<html/>", 1.0), nullptr);
  EXPECT_EQ(RenderSvg("not xml", 1.0), nullptr);
}

}  // namespace
}  // namespace klp::ui
