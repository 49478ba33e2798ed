-- Install script that calls every function the host publishes, once each, by
-- its global name and in the order the host publishes them, and writes one
-- trace line per function:
--   call <n> <name> <type of the global> -> <results>
-- Every call stays inside what the test owns: the folder KLP_TEST_OUT, the
-- registry key HKCU\Software\KLPTest\AllFunctions, the fixture programs and
-- libraries in KLP_E2E_FIXTURES and the processes the test started for it
-- (KLP_E2E_TASK_PID; klp_e2e_named.exe; the folder KLP_TEST_OUT\bypath),
-- and an install transaction into KLP_TEST_OUT\installed recorded under
-- HKLM\Software\KLPTest\AllFunctions while it is open.
Lua_Logout("install loaded")

for _, event in ipairs({"KLPSE_BeforeInit", "KLPSE_BeforeInstall", "KLPSE_BeforeComplete", "KLPSE_AfterComplete"}) do
  _G[event] = function() end
end

local out = os.getenv("KLP_TEST_OUT")
local fixtures = os.getenv("KLP_E2E_FIXTURES")
local recorder = fixtures .. "\\fixtures\\recorder.exe"
local key = "Software\\KLPTest\\AllFunctions"
local named_pid
local staged

local function on_error(path, code)
  Lua_Logout("on-error " .. path .. " " .. code)
  return 2
end

-- Each entry calls its function and returns what it returned.
local calls = {
  {"Lua_UnCompress7z", function(f) return f("App.7z", out .. "\\unpacked", false, nil, on_error) end},
  {"Lua_RegSvr32", function(f) return f(fixtures .. "\\klp_com_fixture.dll", true) end},
  {"Lua_RegistDll", function(f) return f(fixtures .. "\\klp_com_fixture.dll", "/u /s") end},
  {"Lua_RegQuery", function(f) return f("HKCU", key, "before") end},
  {"Lua_RegAdd", function(f) return f("HKCU", key, "added", "REG_SZ", "by the script", true) end},
  {"Lua_RegDel", function(f) return f("HKCU", key, "before") end},
  {"Lua_CreateShortcut", function(f) return f(recorder, out .. "\\app.lnk", "--from-shortcut", "e2e") end},
  {"Lua_CreateDirectory", function(f) return f(out .. "\\made") end},
  {"Lua_CopyFile", function(f) return f(out .. "\\unpacked\\readme.txt", out .. "\\made\\a.txt") end},
  {"Lua_MoveFile", function(f) return f(out .. "\\made\\a.txt", out .. "\\made\\b.txt") end},
  {"Lua_RenameFile", function(f) return f(out .. "\\made\\b.txt", out .. "\\kept.txt") end},
  {"Lua_DeleteFile", function(f) return f(out .. "\\made") end},
  {"Lua_DeleteFileEx", function(f) return f(out .. "\\ex.txt") end},
  {"Lua_Exec", function(f) return f(recorder, "", "exec", true) end},
  {"Lua_ExplorerExec", function(f) return f(recorder, "explorer") end},
  {"Lua_TaskKill", function(f) return f(tonumber(os.getenv("KLP_E2E_TASK_PID"))) end},
  {"Lua_SCM", function(f) return f("KlpE2ENoSuchService", "stop") end},
  {"Lua_RegVarByCSIDL", function(f) return f("KLP_E2E_DESKTOP", 16) end},
  {"Lua_ExtractResource", function(f) return f("_7Z", "APP.7Z", out .. "\\App.7z") end},
  {"Lua_GetOSVersion", function(f) return f() end},
  {"Lua_Logout", function(f) return f("logged by Lua_Logout") end},
  {"Lua_MsgBox", function(f) return f("all functions", "e2e") end},
  {"Lua_DelFileRecursive", function(f) return f(out .. "\\unpacked") end},
  {"Lua_DelFileRecursiveEx", function(f) return f(out .. "\\missing", on_error) end},
  {"Lua_DeleteFileAfterReboot", function(f) return f(out .. "\\later.txt") end},
  {"Lua_IsWow64", function(f) return f() end},
  {"Lua_GetProcessId", function(f)
    named_pid = f("klp_e2e_named.exe")
    return named_pid
  end},
  -- Calling it would end the session that runs the tests: only its presence
  -- is checked.
  {"Lua_ExitWindows", nil},
  {"Lua_GetModuleFileName", function(f) return f() end},
  {"Lua_GetCommandLineArgv", function(f) return f() end},
  {"Lua_EnablePrivilege", function(f) return f("SeShutdownPrivilege", true) end},
  {"Lua_GetTempFileName", function(f) return f(out, "klp") end},
  {"Lua_GetTempPath", function(f) return f() end},
  {"Lua_ExpandEnv", function(f) return f("%KLP_E2E_DESKTOP%") end},
  {"Lua_GetImagePathByPid", function(f) return f(named_pid) end},
  {"Lua_GetDriverInstallPath", function(f) return f() end},
  {"Lua_GetFileVersion", function(f) return f(fixtures .. "\\klp_version_fixture.dll") end},
  {"Lua_KillAllTaskByName", function(f) return f("klp_e2e_named.exe") end},
  {"Lua_KillAllTaskByPath", function(f) return f(out .. "\\bypath") end},
  {"Lua_PathFileExists", function(f) return f(out .. "\\kept.txt") end},
  {"Lua_PathYetAnotherMakeUniqueName", function(f) return f(out .. "\\kept.txt") end},
  {"Lua_ShellExec", function(f) return f(recorder, "shell") end},
  {"Lua_RunAsCurrentUserLevel", function(f) return f(recorder, "as-user") end},
  {"Lua_IsARM64", function(f) return f() end},
  {"Lua_InstallBegin", function(f)
    Lua_CreateDirectory(out .. "\\installed")
    staged = f(out .. "\\installed", key)
    local file = staged and io.open(staged .. "\\staged.txt", "wb")
    if file then file:write("staged"); file:close() end
    return staged
  end},
  {"Lua_InstallCommit", function(f) return f(staged, {}, "", nil) end},
  {"Lua_InstallEnd", function(f) return f() end},
  {"Lua_InstallRecover", function(f) return f(key) end},
}

local function show(value)
  if type(value) == "string" then return '"' .. value .. '"' end
  if type(value) == "table" then
    local items = {}
    for i, item in ipairs(value) do items[i] = show(item) end
    return "{" .. table.concat(items, ",") .. "}"
  end
  return tostring(value)
end

local function show_all(...)
  if select("#", ...) == 0 then return "nothing" end
  local shown = {}
  for i = 1, select("#", ...) do shown[i] = show((select(i, ...))) end
  return table.concat(shown, ", ")
end

function KLPSE_OnInstall()
  for n, entry in ipairs(calls) do
    local name, call = entry[1], entry[2]
    local global = _G[name]
    local results = "not called"
    if call and type(global) == "function" then results = show_all(call(global)) end
    Lua_Logout(string.format("call %d %s %s -> %s", n, name, type(global), results))
  end
end
