-- Install script of the start-up tests: every event leaves a trace line, so
-- a test sees which events ran and in which order.
Lua_Logout("install loaded")

-- Holds the installer inside an event until the test creates the file named
-- by global_test_gate (relative to the working directory), or 30 seconds
-- have passed, so the test can look at a running installer.
local function wait_for_gate()
  local deadline = os.time() + 30
  while os.time() < deadline do
    local gate = io.open(global_test_gate, "r")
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
