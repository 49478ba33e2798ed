/*
 * Gives each test a real window built from a skin layout, and a driver that works on it. The skin
 * is loaded once per suite, before Open makes the window and then the driver from its handle and
 * paint manager.
 */
#include "KitFixture.h"

#include "GdiplusSession.h"
#include "KitSession.h"
#include "PaintManager.h"
#include "TestPaths.h"

namespace klp::test {
namespace {
const GdiplusSession g_gdiplus;
}  // namespace

int TestWindow::Count(const std::wstring& type, const std::wstring& sender) const {
  int n = 0;
  for (const Note& note : notes) n += note.type == type && note.sender == sender;
  return n;
}

void TestWindow::Notify(ui::TNotify& msg) {
  // The sender's name is stored as text before the callback runs, so a note stays readable even if
  // the control is later destroyed.
  notes.push_back({msg.type, msg.sender ? msg.sender->GetName() : L"", msg.wParam});
  if (onNotify) onNotify(msg);
  ui::CWindowBase::Notify(msg);
}

bool LoadSkinFile(const std::wstring& path) {
  const std::string bytes = ReadFile(path);
  return !bytes.empty() && ui::SetSkinFromMemory(bytes.data(), bytes.size(), L"");
}

void KitTest::SetUpTestSuite() { ASSERT_TRUE(LoadSkinFile(BuildDir() + L"\\tests\\uikit-test-skin.zip")); }

void KitTest::SetUp() {}

void KitTest::TearDown() {
  // The driver goes first because it was made from the window's handle and paint manager.
  driver.reset();
  window.reset();
}

void KitTest::Open(const std::wstring& layout) {
  window = std::make_unique<TestWindow>(layout);
  ASSERT_TRUE(window->Create(nullptr, L"kit test", WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU, WS_EX_WINDOWEDGE, 10,
                             10, CW_USEDEFAULT, CW_USEDEFAULT));
  driver = std::make_unique<UiDriver>(window->GetHWND(), window->PaintManager());
  UpdateWindow(window->GetHWND());
  UiDriver::Pump(50);
}

}  // namespace klp::test
