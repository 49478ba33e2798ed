-- Install script of the script-error tests: KLPSE_BeforeInstall fails in the
-- way global_test_error names; every event leaves a trace line, so a test
-- sees that none runs after the failure. The tests find the functions below
-- by their "function NAME(" lines.
Lua_Logout("install loaded")

function raise_deep()
  error("deep failure")
end

function call_deep()
  raise_deep()
end

function fail(kind)
  if kind == "runtime" then
    local missing
    return missing.field
  elseif kind == "table" then
    error({})
  elseif kind == "number" then
    error(42)
  elseif kind == "deep" then
    call_deep()
  end
end

for _, event in ipairs({"KLPSE_BeforeInit", "KLPSE_OnInstall", "KLPSE_BeforeComplete", "KLPSE_AfterComplete"}) do
  _G[event] = function() Lua_Logout(event) end
end

function KLPSE_BeforeInstall()
  Lua_Logout("KLPSE_BeforeInstall")
  fail(global_test_error)
end
