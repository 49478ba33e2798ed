// The wizard on the test's thread, over a test script whose install events
// record their order and thread, and whose KLPSE_OnInstall waits until the
// test lets it go (so a test sees every phase of the run).
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "DlgInstall.h"
#include "TestPaths.h"
#include "UiDriver.h"

namespace klp::test {

class WizardTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite();
  void SetUp() override;
  void TearDown() override;

  // Script lines run after the defaults (globals of this test).
  void Configure(const std::string& chunk);
  void Open(bool downloaderMode = false);

  template <class T>
  T* Get(const std::wstring& name) {
    return dynamic_cast<T*>(wizard->PaintManager().FindControl(name));
  }
  bool Visible(const std::wstring& name) {
    ui::CControl* c = wizard->PaintManager().FindControl(name);
    return c && c->IsVisible();
  }
  // The events in the order they ran, and whether each ran on this thread.
  std::vector<std::pair<std::string, bool>> Events() const;
  std::vector<std::string> EventNames() const;
  void ReleaseInstall();
  bool WindowGone() const { return !IsWindow(hwnd); }
  bool InEvent() const;

  std::unique_ptr<CDlgInstall> wizard;
  std::unique_ptr<UiDriver> driver;
  HWND hwnd = nullptr;
  std::unique_ptr<TempDir> temp;
};

}  // namespace klp::test
