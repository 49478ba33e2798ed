// A kit window on the test's thread, built from a layout of the test skin
// (tests/Common/UIKit/skin, zipped by the build), that records the
// notifications it gets.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "UiDriver.h"
#include "WindowBase.h"

namespace klp::test {

class TestWindow : public ui::CWindowBase {
 public:
  explicit TestWindow(std::wstring layout) : layout_(std::move(layout)) {}

  struct Note {
    std::wstring type, sender;
    WPARAM wParam;
  };
  std::vector<Note> notes;
  std::function<void(ui::TNotify&)> onNotify;
  int Count(const std::wstring& type, const std::wstring& sender) const;

  void Notify(ui::TNotify& msg) override;

 protected:
  std::wstring QueryClassName() const override { return L"KlpKitTestWindow"; }
  std::wstring QueryLayoutFile() const override { return layout_; }

 private:
  std::wstring layout_;
};

// Loads a skin package file of the build into the kit.
bool LoadSkinFile(const std::wstring& path);

class KitTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite();
  void SetUp() override;
  void TearDown() override;
  // Shown, laid out and painted once.
  void Open(const std::wstring& layout = L"Layout/Test.xml");

  template <class T>
  T* Get(const std::wstring& name) {
    return dynamic_cast<T*>(window->PaintManager().FindControl(name));
  }
  POINT Centre(const std::wstring& name) {
    const RECT rc = driver->Rect(name);
    return {(rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2};
  }
  uint32_t PixelAt(POINT pt) { return Capture(window->GetHWND()).At(pt.x, pt.y) & 0xFFFFFF; }

  std::unique_ptr<TestWindow> window;
  std::unique_ptr<UiDriver> driver;
};

}  // namespace klp::test
