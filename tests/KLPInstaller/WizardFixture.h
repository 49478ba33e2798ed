// The wizard on the test's thread, over a test script whose install events
// record their order and thread, and whose KLPSE_OnInstall waits until the
// test lets it go (so a test sees every phase of the run).
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "DlgInstall.h"
#include "TestPaths.h"
#include "UiDriver.h"

namespace klp::test {

// An offered product's logo for downloader mode: 60×60, green with a white
// square in the middle (kLogoEdge and kLogoCentre). The wizard decodes the
// logo once per process, so every test of the program uses this one file.
constexpr uint32_t kLogoEdge = 0xFF2E7D32;
constexpr uint32_t kLogoCentre = 0xFFFFFFFF;
const std::wstring& OfferedLogoFile();

class WizardTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite();
  void SetUp() override;
  void TearDown() override;

  // Script lines run after the defaults (globals of this test).
  void Configure(const std::string& chunk);
  // Downloader mode takes the offered name and logo file as the start-up
  // hands them over.
  void Open(bool downloaderMode = false, const std::wstring& offeredName = L"",
            const std::wstring& offeredLogoFile = L"");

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
