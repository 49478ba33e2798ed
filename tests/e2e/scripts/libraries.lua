-- Install script of the library search test: loads a library by bare name,
-- as scripts load system libraries, and one by the full path in
-- KLP_LIBRARY_DIR, and says what each load gave.
Lua_Logout("install loaded")

function KLPSE_BeforeInit()
  Lua_Logout(GLibTab["crypt32"] and "crypt32 loaded" or "crypt32 not loaded")
  local user = DllManager.Load(os.getenv("KLP_LIBRARY_DIR") .. "\\planted_user.dll")
  local call = user and user:Get("PlantedUser", "int")
  Lua_Logout("planted_user " .. (call and tostring(call()) or "not loaded"))
end
