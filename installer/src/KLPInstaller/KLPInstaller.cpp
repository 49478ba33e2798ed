// Entry point of the installer. Everything happens in the host's run with
// the installer's configuration (StartUp.h); the library search is narrowed,
// the system's folders replace what the user's environment says of them,
// then the engine and GDI+ exist before this runs (static initialisation, in
// the order written here).
#include <windows.h>

#include "GdiplusSession.h"
#include "KLPScriptEngine.h"
#include "LibrarySearch.h"
#include "StartUp.h"
#include "SystemFolders.h"

namespace {
const bool g_librarySearch = (klp::RestrictLibrarySearch(), true);
const bool g_systemFolders = (klp::TrustSystemFolders(), true);
const klp::GdiplusSession g_gdiplus;
klp::KLPScriptEngine& g_engine = klp::KLPScriptEngine::Instance();
}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) { return klp::RunHost(instance, klp::kInstallerHost); }
