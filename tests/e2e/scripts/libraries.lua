-- Install script of the planted-files test: loads a library by bare name,
-- as scripts load system libraries, and one by the full path in
-- KLP_LIBRARY_DIR; starts the system programs an install starts (explorer
-- for a start at the user's level, regsvr32, netsh through %windir%); names
-- the system folders it was given; and leaves a mark in its current folder.
Lua_Logout("install loaded")

function KLPSE_BeforeInit()
  Lua_Logout(GLibTab["crypt32"] and "crypt32 loaded" or "crypt32 not loaded")
  local user = DllManager.Load(os.getenv("KLP_LIBRARY_DIR") .. "\\planted_user.dll")
  local call = user and user:Get("PlantedUser", "int")
  Lua_Logout("planted_user " .. (call and tostring(call()) or "not loaded"))

  local library = os.getenv("KLP_LIBRARY_DIR") .. "\\planted.dll"
  Lua_Logout("explorer " .. tostring(Lua_RunAsCurrentUserLevel(library, "")))
  Lua_Logout("regsvr32 " .. tostring(Lua_RegistDll(library, "/s")))
  Lua_Logout("netsh " .. tostring(Lua_Exec("%windir%\\system32\\netsh.exe", nil, "klp planted test", true)))
  for _, name in ipairs({ "windir", "SystemRoot", "ProgramFiles" }) do
    Lua_Logout(name .. "=" .. Lua_ExpandEnv("%" .. name .. "%"))
  end
  local mark = io.open("klp-current-folder.mark", "w")
  if mark then mark:close() end
end
