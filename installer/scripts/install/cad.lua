-------------------------------------------------------------------------------
-- CAD document support
-------------------------------------------------------------------------------
local install_file, run_and_wait = install.file, install.run_and_wait

function GetCadOcxPath()
  return string.format("%s\\%s\\CadEditorX\\CADEditorLib.ocx", global_install_path, global_version)
end

function InstallCadEditorXCom()
  local ocx = GetCadOcxPath()
  if CheckPathExist(ocx) == 0 then
    Lua_Logout("InstallCadEditorXCom: OCX missing: " .. ocx)
    return false
  end
  -- The install step calls this with the file-system redirection off.
  local regsvr32 = common.regsvr32_path()
  if not regsvr32 then
    Lua_Logout("InstallCadEditorXCom: no system folder for regsvr32")
    return false
  end
  run_and_wait(regsvr32, "/s \"" .. ocx .. "\"")
  Lua_Logout("InstallCadEditorXCom: registered " .. ocx .. " via " .. regsvr32)
  return true
end

function InstallCadFileAssociations()
  local exe = install_file(global_main_app_name_inner)
  local progid = global_browser_cad
  Lua_RegAdd("HKCR", progid, "", "REG_SZ", string.format("%s CAD Document", global_product_name_inner), true)
  Lua_RegAdd("HKCR", progid .. "\\DefaultIcon", "", "REG_SZ", string.format("%s,0", exe), true)
  Lua_RegAdd("HKCR", progid .. "\\shell\\open\\command", "", "REG_SZ", "\"" .. exe .. "\" \"%1\"", true)
  for _, ext in ipairs(global_cad_file_exts) do
    Lua_RegAdd("HKCR", ext .. "\\OpenWithProgids", progid, "REG_SZ", "", true)
    local owner = Lua_RegQuery("HKCR", ext, "")
    if type(owner) ~= "string" or owner == "" then
      Lua_RegAdd("HKCR", ext, "", "REG_SZ", progid, true)
    end
  end
  local notify = GLibTab.shell32 and GLibTab.shell32:Get("SHChangeNotify", "void")
  if notify then notify(134217728, 3, 0, 0) end
  Lua_Logout("InstallCadFileAssociations: done")
end

-- The user's CAD data lives in their roaming profile, which they control:
-- the copy makes the folders it needs and writes nothing through a link
-- that may have been planted there.
function SeedCadAppDataTree(src, dst)
  if CheckPathExist(src) == 0 then
    Lua_Logout("SeedCadAppDataTree: src missing: " .. src)
    return
  end
  if CheckPathExist(dst) == 1 then
    Lua_Logout("SeedCadAppDataTree: keep " .. dst)
    return
  end
  if Lua_CopyFile(src, dst, true, "user") then
    Lua_Logout("SeedCadAppDataTree: seeded " .. dst)
  else
    Lua_Logout("SeedCadAppDataTree: not seeded " .. dst)
  end
end

function SeedCadEditorXAppData()
  local user_dir = Lua_ExpandEnv("%APPDATA%") .. "\\CADSoftTools\\CADEditorX 16"
  local src = string.format("%s\\%s\\CadEditorX", global_install_path, global_version)
  SeedCadAppDataTree(src .. "\\Hints", user_dir .. "\\Hints")
  SeedCadAppDataTree(src .. "\\lng", user_dir .. "\\lng")
end

function InstallCadEditorX()
  if global_is_arm64_packet then return end
  if InstallCadEditorXCom() then
    InstallCadFileAssociations()
    SeedCadEditorXAppData()
  end
end
