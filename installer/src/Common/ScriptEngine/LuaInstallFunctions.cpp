// Script functions of the install transaction (InstallTransaction.h): the
// install script stages the payload, commits it and ends the transaction;
// both programs first settle one that an earlier run left behind. One
// transaction at a time per process, held here between the calls.
#include <lua.h>

#include <memory>
#include <string>

#include "DebugOutput.h"
#include "InstallTransaction.h"
#include "ScriptArgs.h"
#include "ScriptFunctions.h"

using namespace klp;

namespace {

std::unique_ptr<InstallTransaction>& Current() {
  static std::unique_ptr<InstallTransaction> current;
  return current;
}

}  // namespace

// (install folder, product key): the stage folder, or nil.
int Lua_InstallBegin(lua_State* L) {
  const std::wstring folder = args::Path(L, 1);
  const std::wstring key = args::Text(L, 2);
  Current().reset();  // one that was never ended goes back first
  Current() = InstallTransaction::Begin(folder, key);
  if (!Current()) return results::Nil(L);
  return results::Text(L, Current()->StageFolder());
}

// (stage root, removals, note, before-moves): true, "restart" when a file in
// use is replaced at the next restart, or false when everything went back.
int Lua_InstallCommit(lua_State* L) {
  const std::wstring stageRoot = args::Path(L, 1);
  const std::vector<std::wstring> removals = args::TextList(L, 2);
  const std::wstring note = args::Text(L, 3);
  const ScriptFunctionRef beforeMoves = args::Function(L, 4);
  if (!Current()) {
    DebugLine(L"Lua_InstallCommit: no install was begun\r\n");
    return results::Boolean(L, false);
  }
  const InstallTransaction::Outcome outcome =
      Current()->Commit(stageRoot, removals, note, [&beforeMoves] {
        if (beforeMoves) beforeMoves.Call();
      });
  if (outcome == InstallTransaction::Outcome::kFailed) {
    Current().reset();
    return results::Boolean(L, false);
  }
  if (outcome == InstallTransaction::Outcome::kDoneAtRestart) return results::Text(L, L"restart");
  return results::Boolean(L, true);
}

// Ends the transaction: after a commit its backups go, without one its stage.
int Lua_InstallEnd(lua_State* L) {
  Current().reset();
  return results::Boolean(L, true);
}

// (product key): nil when no commit of an earlier run was cut short; else its
// note, its install folder and whether it was undone (else finished).
int Lua_InstallRecover(lua_State* L) {
  const std::optional<InstallTransaction::Interrupted> found = InstallTransaction::Recover(args::Text(L, 1));
  if (!found) return results::Nil(L);
  results::Text(L, found->note);
  results::Text(L, found->installFolder);
  results::Boolean(L, found->undone);
  return 3;
}
