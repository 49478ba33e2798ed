-- Install script of the library search test: loads libraries by bare name,
-- as scripts load system libraries, and one by the full path in
-- KLP_LIBRARY_DIR, and says what each load gave.
Lua_Logout("install loaded")

function KLPSE_BeforeInit()
  for _, name in ipairs({"version", "shcore"}) do
    Lua_Logout(name .. (GLibTab[name] and " loaded" or " not loaded"))
  end
  local user = DllManager.Load(os.getenv("KLP_LIBRARY_DIR") .. "\\planted_user.dll")
  local call = user and user:Get("PlantedUser", "int")
  Lua_Logout("planted_user " .. (call and tostring(call()) or "not loaded"))
end
