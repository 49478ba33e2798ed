-- Install script of the payload test: in one run it unpacks the installer's
-- payload twice and writes the payload and the configuration script to
-- files, all below the folder the test names in KLP_TEST_OUT. Each result
-- becomes a trace line.
Lua_Logout("install loaded")

for _, event in ipairs({"KLPSE_BeforeInit", "KLPSE_BeforeInstall", "KLPSE_BeforeComplete", "KLPSE_AfterComplete"}) do
  _G[event] = function() end
end

-- The install script's own way with files in use, minus the freeing:
-- report and stop.
local function on_error(path, code)
  Lua_Logout("on-error " .. path .. " " .. code)
  return 2
end

function KLPSE_OnInstall()
  Lua_Logout(tostring(Lua_UnCompress7z("App.7z", "%KLP_TEST_OUT%\\first", false, nil, on_error)))
  Lua_Logout(tostring(Lua_UnCompress7z("App.7z", "%KLP_TEST_OUT%\\second", false, nil, on_error)))
  Lua_Logout(tostring(Lua_ExtractResource("_7Z", "APP.7Z", "%KLP_TEST_OUT%\\App.7z")))
  Lua_Logout(tostring(Lua_ExtractResource("LUA", "GLOBAL_VAR.LUAC", "%KLP_TEST_OUT%\\GLOBAL_VAR.LUAC")))
end
