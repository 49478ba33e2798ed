// Both wizards as a screen reader and a keyboard user meet them, from this
// separate process: the packed installer's and then the installed
// uninstaller's window read through Microsoft Active Accessibility view by
// view (a table of role, name and state per control), their default
// actions, the events they raise, and Tab, Space, Return and Escape sent
// through the keyboard's input queue.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "AssistiveTool.h"
#include "ChildProcess.h"
#include "MessageBoxDriver.h"
#include "TestPaths.h"
#include "TextConvert.h"

namespace klp::test {
namespace {

constexpr long kFocusable = STATE_SYSTEM_FOCUSABLE;
constexpr long kChecked = STATE_SYSTEM_CHECKED;
constexpr long kFocused = STATE_SYSTEM_FOCUSED;
constexpr long kUnavailable = STATE_SYSTEM_UNAVAILABLE;

// One expected child: a name ending in '*' is matched as a prefix (texts
// that carry the progress).
struct Expected {
  long role;
  std::wstring name;
  long state;
};

const std::vector<Expected> kOptionsView = {
    {ROLE_SYSTEM_GRAPHIC, L"青禾双核浏览器标志", 0},
    {ROLE_SYSTEM_STATICTEXT, L"青禾双核浏览器", 0},
    {ROLE_SYSTEM_STATICTEXT, L"网页翻译 + AI办公专属", 0},
    {ROLE_SYSTEM_PUSHBUTTON, L"快速安装", kFocusable},
    {ROLE_SYSTEM_CHECKBUTTON, L"我已阅读并同意", kFocusable | kChecked},
    {ROLE_SYSTEM_LINK, L"《软件许可协议》", kFocusable},
    {ROLE_SYSTEM_TEXT, L"安装位置", kFocusable},
    {ROLE_SYSTEM_PUSHBUTTON, L"选择安装目录", kFocusable},
    {ROLE_SYSTEM_CHECKBUTTON, L"设置默认浏览器", kFocusable | kChecked},
    {ROLE_SYSTEM_CHECKBUTTON, L"创建快捷方式", kFocusable | kChecked},
    {ROLE_SYSTEM_CHECKBUTTON, L"添加到快速启动栏", kFocusable | kChecked},
    {ROLE_SYSTEM_CHECKBUTTON, L"加入用户体验计划", kFocusable | kChecked},
    {ROLE_SYSTEM_PUSHBUTTON, L"最小化", kFocusable},
    {ROLE_SYSTEM_PUSHBUTTON, L"关闭", kFocusable},
};
// While the install runs the window cannot be closed: no caption buttons.
const std::vector<Expected> kInstallingView = {
    {ROLE_SYSTEM_PROGRESSBAR, L"安装进度", 0},
    {ROLE_SYSTEM_STATICTEXT, L"安装中...*", 0},
};
const std::vector<Expected> kFinishedView = {
    {ROLE_SYSTEM_STATICTEXT, L"青禾双核浏览器", 0},
    {ROLE_SYSTEM_STATICTEXT, L"安装成功!", 0},
    {ROLE_SYSTEM_GRAPHIC, L"手机端青禾浏览器APP下载二维码", 0},
    {ROLE_SYSTEM_STATICTEXT, L"扫码下载手机端青禾浏览器APP", 0},
    {ROLE_SYSTEM_STATICTEXT, L"-支持浏览器扩展插件", 0},
    {ROLE_SYSTEM_STATICTEXT, L"-GPT-4o AI对话", 0},
    {ROLE_SYSTEM_LINK, L"青禾桌面", kFocusable},
    {ROLE_SYSTEM_STATICTEXT, L"-智能整理与美化强效办公必备", 0},
    {ROLE_SYSTEM_LINK, L"青禾桌面日历", kFocusable},
    {ROLE_SYSTEM_STATICTEXT, L"-日程管理和备忘提醒的小帮手", 0},
    {ROLE_SYSTEM_PUSHBUTTON, L"立即体验", kFocusable | kFocused},
    {ROLE_SYSTEM_PUSHBUTTON, L"最小化", kFocusable},
    {ROLE_SYSTEM_PUSHBUTTON, L"关闭", kFocusable},
};
const std::vector<Expected> kConfirmView = {
    {ROLE_SYSTEM_GRAPHIC, L"青禾双核浏览器标志", 0},
    {ROLE_SYSTEM_STATICTEXT, L"青禾双核浏览器", 0},
    {ROLE_SYSTEM_STATICTEXT, L"确定要卸载青禾双核浏览器吗？", 0},
    {ROLE_SYSTEM_STATICTEXT, L"卸载前将关闭正在运行的浏览器，您的个人数据会被保留", 0},
    {ROLE_SYSTEM_PUSHBUTTON, L"取消", kFocusable},
    {ROLE_SYSTEM_PUSHBUTTON, L"卸载", kFocusable},
    {ROLE_SYSTEM_PUSHBUTTON, L"最小化", kFocusable},
    {ROLE_SYSTEM_PUSHBUTTON, L"关闭", kFocusable},
};
const std::vector<Expected> kUninstallingView = {
    {ROLE_SYSTEM_GRAPHIC, L"青禾双核浏览器标志", 0},
    {ROLE_SYSTEM_STATICTEXT, L"青禾双核浏览器", 0},
    {ROLE_SYSTEM_PROGRESSBAR, L"卸载进度", 0},
    {ROLE_SYSTEM_STATICTEXT, L"正在卸载...*", 0},
};
const std::vector<Expected> kDoneView = {
    {ROLE_SYSTEM_STATICTEXT, L"青禾双核浏览器", 0},
    {ROLE_SYSTEM_STATICTEXT, L"卸载完成", 0},
    {ROLE_SYSTEM_STATICTEXT, L"感谢您的使用，期待与您再次相见", 0},
    {ROLE_SYSTEM_PUSHBUTTON, L"完成", kFocusable},
    {ROLE_SYSTEM_PUSHBUTTON, L"最小化", kFocusable},
    {ROLE_SYSTEM_PUSHBUTTON, L"关闭", kFocusable},
};

bool Matches(const AccessibleItem& item, const Expected& e) {
  const bool prefix = !e.name.empty() && e.name.back() == L'*';
  const std::wstring name = prefix ? e.name.substr(0, e.name.size() - 1) : e.name;
  return item.role == e.role && (prefix ? item.name.rfind(name, 0) == 0 : item.name == name) &&
         (item.state & kAnnouncedStates) == e.state;
}

bool ShowsView(const AccessibleWindow& tool, const std::vector<Expected>& view) {
  const std::vector<AccessibleItem> items = tool.Children();
  if (items.size() != view.size()) return false;
  for (size_t i = 0; i < items.size(); ++i) {
    if (!Matches(items[i], view[i])) return false;
  }
  return true;
}

// Waits until the tree is the view's, then compares child by child (the
// failure names each difference) and prints the tree as a screen reader
// gets it.
void ExpectView(const AccessibleWindow& tool, const std::vector<Expected>& view, const char* title) {
  WaitUntil([&] { return ShowsView(tool, view); }, 30000);
  const std::vector<AccessibleItem> items = tool.Children();
  std::printf("accessible tree, %s:\n", title);
  for (const AccessibleItem& item : items) std::printf("  %2ld %s\n", item.id, WideToUtf8(Describe(item)).c_str());
  ASSERT_EQ(items.size(), view.size()) << title;
  for (size_t i = 0; i < items.size(); ++i) {
    EXPECT_TRUE(Matches(items[i], view[i])) << title << ", child " << i + 1 << ": " << WideToUtf8(Describe(items[i]));
  }
}

HWND WaitForWizard(const wchar_t* windowClass) {
  HWND window = nullptr;
  WaitUntil([&] {
    window = FindWindowW(windowClass, nullptr);
    return window && GetWindowTextLengthW(window) > 0;  // set up
  }, 30000);
  return window;
}

std::wstring PackedWizardSetup() { return BuildDir() + L"\\tests\\CorvoSetup-wizard.exe"; }

// The names of the controls the focus moves to, one key press each.
std::vector<std::wstring> FocusWalk(const AccessibleWindow& tool, WinEventLog& events, HWND window, int presses,
                                    bool backwards = false) {
  std::vector<std::wstring> names;
  for (int i = 0; i < presses; ++i) {
    events.Clear();
    PressKey(VK_TAB, backwards);
    events.WaitFor(EVENT_OBJECT_FOCUS, -1, 5000);
    long focused = 0;
    for (const WinEventLog::Event& e : events.Events()) {
      if (e.event == EVENT_OBJECT_FOCUS && e.window == window && e.object == OBJID_CLIENT && e.child > 0) focused = e.child;
    }
    names.push_back(focused ? tool.Child(focused).name : L"(no focus event)");
  }
  return names;
}

std::wstring FocusedName(const AccessibleWindow& tool) {
  const long id = tool.Focus();
  return id > 0 ? tool.Child(id).name : L"";
}

// Presses Tab until the named control has the focus; false when it never does.
bool TabTo(const AccessibleWindow& tool, const std::wstring& name) {
  for (int i = 0; i < 20; ++i) {
    if (FocusedName(tool) == name) return true;
    PressKey(VK_TAB);
  }
  return false;
}

// A screen reader's user installs and uninstalls: every view's tree, the
// default actions of the install, start, uninstall and finish buttons and
// of a check box, and the events on the way.
TEST(AccessibleWizardTest, ScreenReaderInstallsAndUninstallsThroughTheTree) {
  MessageBoxDriver boxes(Always(IDOK), [](DWORD) { return true; });
  ChildProcess setup(PackedWizardSetup());
  HWND wizard = WaitForWizard(L"CDlgInstall");
  ASSERT_NE(wizard, nullptr);
  WinEventLog events(setup.id());
  AccessibleWindow tool(wizard);
  ASSERT_TRUE(tool.Connected()) << std::hex << tool.ConnectResult();
  EXPECT_EQ(tool.ClientName(), L"青禾双核浏览器安装");
  ExpectView(tool, kOptionsView, "installer, options view");

  // Where each child is on the screen, and the way between siblings.
  RECT window;
  GetWindowRect(wizard, &window);
  const long count = tool.Count();
  for (const AccessibleItem& item : tool.Children()) {
    RECT inside;
    EXPECT_TRUE(IntersectRect(&inside, &item.location, &window) && EqualRect(&inside, &item.location))
        << WideToUtf8(item.name) << " lies in the window";
    EXPECT_EQ(tool.Navigate(NAVDIR_NEXT, item.id), item.id < count ? item.id + 1 : 0);
    EXPECT_EQ(tool.Navigate(NAVDIR_PREVIOUS, item.id), item.id - 1);
  }
  EXPECT_EQ(tool.Navigate(NAVDIR_FIRSTCHILD, CHILDID_SELF), 1);
  EXPECT_EQ(tool.Navigate(NAVDIR_LASTCHILD, CHILDID_SELF), count);
  const long install = tool.Find(ROLE_SYSTEM_PUSHBUTTON, L"快速安装");
  const RECT at = tool.Child(install).location;
  EXPECT_EQ(tool.HitTest({(at.left + at.right) / 2, (at.top + at.bottom) / 2}), install);
  EXPECT_EQ(tool.Child(install).action, L"按下");

  // The licence box: its state change is announced, and the install button
  // follows it.
  const long licence = tool.Find(ROLE_SYSTEM_CHECKBUTTON, L"我已阅读并同意");
  ASSERT_GT(licence, 0);
  ASSERT_EQ(tool.DoDefaultAction(licence), S_OK);
  EXPECT_TRUE(events.WaitFor(EVENT_OBJECT_STATECHANGE, licence, 5000));
  EXPECT_EQ(tool.Child(licence).state & kChecked, 0);
  EXPECT_EQ(tool.Child(install).state & kUnavailable, kUnavailable);
  ASSERT_EQ(tool.DoDefaultAction(licence), S_OK);
  EXPECT_TRUE(WaitUntil([&] { return (tool.Child(install).state & kUnavailable) == 0; }, 5000));
  const std::wstring folder = tool.Child(tool.Find(ROLE_SYSTEM_TEXT, L"安装位置")).value;
  ASSERT_FALSE(folder.empty());

  // Install: the tree follows the views, the bar's value is announced.
  events.Clear();
  ASSERT_EQ(tool.DoDefaultAction(install), S_OK);
  EXPECT_TRUE(events.WaitFor(EVENT_OBJECT_REORDER, CHILDID_SELF, 10000));
  ExpectView(tool, kInstallingView, "installer, installing view");
  EXPECT_TRUE(events.WaitFor(EVENT_OBJECT_VALUECHANGE, 1, 10000)) << "the progress bar's value";
  const std::wstring value = tool.Child(1).value;
  EXPECT_TRUE(!value.empty() && value.back() == L'%') << WideToUtf8(value);
  ExpectView(tool, kFinishedView, "installer, finished view");
  const long start = tool.Find(ROLE_SYSTEM_PUSHBUTTON, L"立即体验");
  EXPECT_TRUE(events.WaitFor(EVENT_OBJECT_FOCUS, start, 5000)) << "the focus moved to the start button";
  EXPECT_GT(events.CountOf(EVENT_OBJECT_VALUECHANGE), 3);
  ASSERT_EQ(tool.DoDefaultAction(start), S_OK);
  EXPECT_EQ(setup.Wait(60000), 0u);

  // Escape on the uninstaller's first view leaves it, as its cancel button does.
  const std::wstring uninstaller = folder + L"\\Uninstall.exe";
  ASSERT_TRUE(Exists(uninstaller));
  {
    ChildProcess leave(uninstaller);
    HWND confirm = WaitForWizard(L"CDlgUninstall");
    ASSERT_NE(confirm, nullptr);
    ASSERT_TRUE(BringToForeground(confirm));
    PressKey(VK_ESCAPE);
    EXPECT_EQ(leave.Wait(20000), 0u);
    EXPECT_TRUE(Exists(uninstaller)) << "nothing was uninstalled";
  }

  ChildProcess uninstall(uninstaller);
  HWND remover = WaitForWizard(L"CDlgUninstall");
  ASSERT_NE(remover, nullptr);
  WinEventLog removerEvents(uninstall.id());
  AccessibleWindow reader(remover);
  ASSERT_TRUE(reader.Connected());
  ExpectView(reader, kConfirmView, "uninstaller, confirm view");
  ASSERT_TRUE(BringToForeground(remover));
  EXPECT_EQ(FocusWalk(reader, removerEvents, remover, 5),
            (std::vector<std::wstring>{L"取消", L"卸载", L"最小化", L"关闭", L"取消"}));
  ASSERT_EQ(reader.DoDefaultAction(reader.Find(ROLE_SYSTEM_PUSHBUTTON, L"卸载")), S_OK);
  ExpectView(reader, kUninstallingView, "uninstaller, uninstalling view");
  EXPECT_TRUE(removerEvents.WaitFor(EVENT_OBJECT_VALUECHANGE, 3, 10000)) << "the progress bar's value";
  ExpectView(reader, kDoneView, "uninstaller, done view");
  ASSERT_EQ(reader.DoDefaultAction(reader.Find(ROLE_SYSTEM_PUSHBUTTON, L"完成")), S_OK);
  EXPECT_TRUE(uninstall.WaitForExit(60000));
  EXPECT_TRUE(boxes.Seen().empty());
}

// A keyboard user installs: Tab order, Shift+Tab, Space on a check box,
// Escape's question (and its silence during the install), typing in the
// path box, Return on the view and on the focused button.
TEST(AccessibleWizardTest, KeyboardAloneOperatesTheInstallWizard) {
  MessageBoxDriver boxes([](const MessageBoxInfo& box) { return box.HasButton(IDCANCEL) ? IDCANCEL : IDOK; },
                         [](DWORD) { return true; });
  ChildProcess setup(PackedWizardSetup());
  HWND wizard = WaitForWizard(L"CDlgInstall");
  ASSERT_NE(wizard, nullptr);
  WinEventLog events(setup.id());
  AccessibleWindow tool(wizard);
  ASSERT_TRUE(tool.Connected());
  ASSERT_TRUE(BringToForeground(wizard));

  const std::vector<std::wstring> reading = {L"快速安装",       L"我已阅读并同意",   L"《软件许可协议》",
                                             L"安装位置",       L"选择安装目录",     L"设置默认浏览器",
                                             L"创建快捷方式",   L"添加到快速启动栏", L"加入用户体验计划",
                                             L"最小化",         L"关闭",             L"快速安装"};
  EXPECT_EQ(FocusWalk(tool, events, wizard, static_cast<int>(reading.size())), reading);
  EXPECT_EQ(FocusWalk(tool, events, wizard, 3, true),
            (std::vector<std::wstring>{L"关闭", L"最小化", L"加入用户体验计划"}));
  EXPECT_EQ(FocusedName(tool), L"加入用户体验计划");

  // Space and Return both toggle the focused box (Return does not install).
  const long box = tool.Find(ROLE_SYSTEM_CHECKBUTTON, L"加入用户体验计划");
  const std::pair<WORD, long> toggles[] = {{VK_SPACE, 0}, {VK_RETURN, kChecked}};
  for (const auto& [key, expected] : toggles) {
    events.Clear();
    PressKey(key);
    EXPECT_TRUE(events.WaitFor(EVENT_OBJECT_STATECHANGE, box, 5000));
    EXPECT_EQ(tool.Child(box).state & kChecked, expected);
  }
  EXPECT_GT(tool.Find(ROLE_SYSTEM_PUSHBUTTON, L"快速安装"), 0) << "still the options view";

  PressKey(VK_ESCAPE);
  ASSERT_TRUE(WaitUntil([&] { return boxes.Seen().size() == 1; }, 10000)) << "Escape asks before leaving";
  EXPECT_EQ(boxes.Seen()[0].text, L"您确定要退出安装程序？");
  PumpFor(500);
  EXPECT_EQ(setup.Wait(0), static_cast<DWORD>(STILL_ACTIVE)) << "answered Cancel: the wizard stays";

  ASSERT_TRUE(BringToForeground(wizard));
  ASSERT_TRUE(TabTo(tool, L"安装位置"));
  const long path = tool.Find(ROLE_SYSTEM_TEXT, L"安装位置");
  const std::wstring folder = tool.Child(path).value;
  PressKey(VK_END);
  TypeText(L"Kb");
  EXPECT_EQ(tool.Child(path).value, folder + L"Kb") << "the path box takes typing";
  PressKey(VK_BACK);
  PressKey(VK_BACK);
  EXPECT_EQ(tool.Child(path).value, folder);

  events.Clear();
  PressKey(VK_RETURN);  // in the path box: the view's default button
  ExpectView(tool, kInstallingView, "installer, installing view (keyboard)");
  PressKey(VK_ESCAPE);
  PumpFor(1000);
  EXPECT_EQ(boxes.Seen().size(), 1u) << "no question while the install runs";
  EXPECT_EQ(setup.Wait(0), static_cast<DWORD>(STILL_ACTIVE));

  ExpectView(tool, kFinishedView, "installer, finished view (keyboard)");
  ASSERT_TRUE(BringToForeground(wizard));
  PressKey(VK_RETURN);  // the focused start button
  EXPECT_EQ(setup.Wait(60000), 0u);
}

}  // namespace
}  // namespace klp::test
