// Entry point of the uninstaller. Everything happens in RunUninstaller; the
// engine and GDI+ exist before this runs (static initialisation), as in the
// installer.
#include <windows.h>

#include "GdiplusSession.h"
#include "KLPScriptEngine.h"
#include "UninstallStartUp.h"

namespace {
const klp::GdiplusSession g_gdiplus;
klp::KLPScriptEngine& g_engine = klp::KLPScriptEngine::Instance();
}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) { return klp::RunUninstaller(instance); }
