// Message boxes of an unattended run: a silent install or uninstall, which
// deployment tools run as SYSTEM where nobody can answer. No box is shown
// then; each is answered the way a careful administrator would, and the
// question and the answer go to the run's log.
#pragma once

#include <windows.h>

#include <functional>
#include <string>

namespace klp {

// Set by the start-up: the script global that says the run is silent
// ("global_silent_install", "global_silent_uninstall"), and where the
// answered questions are written.
void SetUnattendedRun(const char* silentGlobal, std::function<void(const std::wstring&)> log);

// Whether the run is silent now (the global is read when asked: the first
// event decides it).
bool IsUnattended();

// The answer a box gets without a person: its default button (the first
// unless MB_DEFBUTTON2/3/4 says otherwise). A script chooses the answer of
// its questions through the box's default button.
int DefaultAnswer(UINT style);

// MessageBoxW, or in an unattended run `unattendedAnswer` at once, with the
// caption, the text and the answer written to the log.
int AskOrAnswer(HWND owner, const std::wstring& text, const std::wstring& caption, UINT style,
                int unattendedAnswer);

}  // namespace klp
