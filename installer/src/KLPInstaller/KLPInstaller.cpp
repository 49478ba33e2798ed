// Entry point of the installer. Everything happens in RunInstaller; the
// engine and GDI+ exist before this runs (static initialisation).
#include <windows.h>

#include "GdiplusSession.h"
#include "KLPScriptEngine.h"
#include "StartUp.h"

namespace {
const klp::GdiplusSession g_gdiplus;
klp::KLPScriptEngine& g_engine = klp::KLPScriptEngine::Instance();
}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR commandLine, int) {
  return klp::RunInstaller(instance, commandLine);
}
