// Intentionally empty. The fixture programs' helpers that were here are in
// the test support (tests/support: ChildProcess.h, LogLines.h and
// FixturePath in TestPaths.h). tests/e2e/CMakeLists.txt still lists this
// file as a source of all_functions_e2e_tests; it goes once that list drops
// it.
