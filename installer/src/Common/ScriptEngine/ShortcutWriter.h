// Shortcut files through the shell's COM objects: a program shortcut (shell
// link) or, for a URL target, a web shortcut (internet shortcut).
#pragma once

#include <optional>
#include <string>

namespace klp {

struct ShortcutRequest {
  std::wstring target;  // a URL, or a program path whose variables are still to be expanded
  std::wstring file;    // the shortcut file, already expanded
  // Set on program shortcuts only when present; web shortcuts take neither.
  std::optional<std::wstring> arguments;
  std::optional<std::wstring> description;
};

// Initialises COM for its own duration, creates the shortcut's folder when
// it is missing and saves the shortcut. Failures write their debug lines.
bool CreateShortcutFile(const ShortcutRequest& request);

}  // namespace klp
