-- Install script of the start-up tests: every event leaves a trace line, so
-- a test sees which events ran and in which order.
Lua_Logout("install loaded")

-- Holds the installer inside an event until the test creates the file named
-- by global_test_gate in the folder that KLP_TEST_GATE_DIR names (the
-- installer's current folder is the system folder), or 30 seconds have
-- passed (stretched as the tests' own limits are), so the test can look at
-- a running installer.
local function wait_for_gate()
  local deadline = os.time() + 30 * (tonumber(os.getenv("KLP_TEST_TIME_SCALE")) or 1)
  local path = (os.getenv("KLP_TEST_GATE_DIR") or ".") .. "\\" .. global_test_gate
  while os.time() < deadline do
    local gate = io.open(path, "r")
    if gate then
      gate:close()
      return true
    end
  end
  return false
end

for _, event in ipairs({"KLPSE_BeforeInstall", "KLPSE_OnInstall", "KLPSE_BeforeComplete", "KLPSE_AfterComplete"}) do
  _G[event] = function() Lua_Logout(event) end
end

function KLPSE_BeforeInit()
  Lua_Logout("KLPSE_BeforeInit")
  if global_test_silent_from_event then global_silent_install = true end
  if global_test_gate then Lua_Logout(wait_for_gate() and "gate opened" or "gate timed out") end
end
