// The wizard's rules that need no window: path checks and texts, and the
// size lock's check of a proposed size.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

namespace klp {

// True when the last component of `path` (after the last "\" or "/") is
// exactly `name`.
bool CheckDir(const std::wstring& path, const std::wstring& name);
// The folder a picked folder becomes: itself when it is the product's own
// folder already, else the product folder inside it.
std::wstring JoinBaseFolder(const std::wstring& chosen, const std::wstring& base);
// At most MAX_PATH characters, one trailing "\" removed except from a drive
// root such as "C:\".
std::wstring NormaliseInstallPath(const std::wstring& path);
// The disk-space message for `need` bytes (amount in MB, two decimals).
std::wstring DiskSpaceMessage(uint64_t need);
// The elapse estimate for a payload of `size` bytes.
int ProgressElapse(uint64_t size);

// WM_WINDOWPOSCHANGING during a locked move: true when the proposed size
// is the saved size scaled from one DPI step to another (within
// `tolerance`); otherwise the window must keep the saved size.
bool AcceptScaledSize(int savedWidth, int savedHeight, int width, int height, int tolerance);

}  // namespace klp
