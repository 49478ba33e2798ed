-------------------------------------------------------------------------------
-- Event 3: the install step
-------------------------------------------------------------------------------
local install_file, run_and_wait, end_process = install.file, install.run_and_wait, install.end_process
local InstallService, SERVICE_NOTE = install.InstallService, install.SERVICE_NOTE
local remove_folder_if_empty = common.remove_empty_folder

local OLD_LAYOUT_FILES = {
  "65.0.3325.181.manifest", "chrome.dll", "chrome_100_percent.pak", "chrome_200_percent.pak",
  "chrome_child.dll", "chrome_elf.dll", "chrome_watcher.dll", "d3dcompiler_47.dll", "icudtl.dat",
  "libegl.dll", "libglesv2.dll", "long_sleep_tips.exe", "nacl_irt_x86_32.nexe", "nacl_irt_x86_64.nexe",
  "nacl64.exe", "natives_blob.bin", "pcid.dll", "resources.pak", "snapshot_blob.bin",
  "locales", "PepperFlash", "theme",
}

local function stop_product()
  UninstallSys()
  install.UninstallService()
  Sleep(1000)
  common.end_programs(global_install_path)
end

-------------------------------------------------------------------------------
-- The install record: what the install put into the install folder, one
-- path a line relative to the folder (a folder with a trailing "\\"), kept
-- beside the uninstaller, which removes only what it names.
-------------------------------------------------------------------------------
local INSTALL_RECORD = "Uninst.lst"
local recorded, record_order = {}, {}

local function record_entry(relative)
  local key = string.lower(relative)
  if relative ~= "" and not recorded[key] then
    recorded[key] = true
    record_order[#record_order + 1] = relative
  end
end

-- The full path of a file the extraction wrote under `folder`, made relative
-- to it; nil for anything else.
local function relative_to(folder, path)
  local prefix = folder .. "\\"
  if string.lower(string.sub(path, 1, #prefix)) ~= string.lower(prefix) then return nil end
  return string.sub(path, #prefix + 1)
end

-- An earlier install's record: its files stay listed, so an upgrade's
-- uninstall also removes what only the older payload had.
local function read_earlier_record()
  local f = io.open(install_file(INSTALL_RECORD), "rb")
  if not f then return end
  for line in f:read("*a"):gmatch("[^\r\n]+") do record_entry(line) end
  f:close()
end

local function write_record(folder)
  record_entry(INSTALL_RECORD)
  local path = folder .. "\\" .. INSTALL_RECORD
  local f = io.open(path, "wb")
  if not f then
    Lua_Logout("cannot write " .. path)
    return
  end
  f:write(table.concat(record_order, "\r\n"), "\r\n")
  f:close()
end

local function fail_install(text)
  Lua_MsgBox(text, install.caption)
  end_process()
end

local function full_packet_build_folder()
  if global_full_packet_support_arm64 and Lua_IsARM64() then return "setup_arm64" end
  if Lua_IsWow64() then return "setup_x64" end
  return "setup_x86"
end

-- The stage is a new folder of the installer's own: nothing else holds its
-- files, so whatever fails there (a full disk) ends the install.
local function on_extract_error(path, code)
  Lua_Logout("Lua_UnCompress7z failed " .. path .. " " .. tostring(code))
  return 2
end

-- Unpacks and checks the payload in `stage`; the folder whose content
-- becomes the install folder's, or nil with the message to show.
local function stage_payload(stage)
  local root = stage
  if global_is_full_packet then root = stage .. "\\" .. full_packet_build_folder() end
  local function on_file(path)
    local relative = relative_to(root, path)
    if relative then record_entry(relative) end
  end
  if not Lua_UnCompress7z("App.7z", stage, false, on_file, on_extract_error) then
    return nil, "释放文件时出现错误，安装程序将终止！"
  end
  if global_is_full_packet then
    -- The chosen build, with the package's uninstaller beside it.
    if not Lua_PathFileExists(root) or not Lua_RenameFile(stage .. "\\Uninstall.exe", root .. "\\Uninstall.exe") then
      return nil, "复制setup文件时出现错误，安装程序将终止！"
    end
    record_entry("Uninstall.exe")
  end
  return root
end

-- Whether the install folder already held the product before this install:
-- its uninstaller is there, or the machine's registry names the folder (the
-- user's could name any folder, whose files this would then remove).
local function folder_holds_product()
  if Lua_PathFileExists(install_file("Uninstall.exe")) and Lua_PathFileExists(install_file("Uninst.dar0")) then
    return true
  end
  local app_path = Lua_RegQuery("HKLM", global_reg_sub_key, "AppPath")
  return type(app_path) == "string" and string.lower((app_path:gsub("\\+$", ""))) ==
      string.lower((global_install_path:gsub("\\+$", "")))
end

-- What an earlier install left that this version does not have: the old
-- layout's files and the previous version's folder. The commit moves them
-- out with the rest, so that undoing it brings them back.
local function old_files()
  local names = {}
  for _, name in ipairs(OLD_LAYOUT_FILES) do names[#names + 1] = name end
  local installed = install.installed_version
  if #installed > 6 and installed ~= global_version then names[#names + 1] = installed end
  return names
end

-- After the commit: what it could not move out (another program holds it)
-- is deleted as it always was, at the next restart if need be, and so is a
-- statistics library that older installs left at the top.
function RemoveOldFiles(names)
  for _, name in ipairs(names) do
    if Lua_PathFileExists(install_file(name)) then Lua_DeleteFile(install_file(name)) end
  end
  Lua_DeleteFileAfterReboot(install_file("substat.dll"))
end

local function record(hkey, subkey, value, datatype, data, overwrite)
  return { hkey = hkey, subkey = subkey, value = value, datatype = datatype, data = data, overwrite = overwrite }
end

local function product_records()
  local p, u = global_reg_sub_key, global_uninst_sub_key
  local path = global_install_path
  local cover = global_cover_unionId
  return {
    record("HKLM", p, "AppPath", "REG_SZ", path, true),
    record("HKLM", p, "UnionId", "REG_DWORD", global_union_id, cover),
    record("HKLM", p, "OEMUnionId", "REG_DWORD", install.oem_union_id, cover),
    record("HKLM", p, "OemID", "REG_DWORD", 1, true),
    record("HKLM", p, "UserID", "REG_BINARY", 0, true),
    record("HKCU", p, "LockDef", "REG_DWORD", 1, true),
    record("HKCU", p, "AppPath", "REG_SZ", path, true),
    record("HKCU", p, "UnionId", "REG_DWORD", global_union_id, cover),
    record("HKCU", p, "OEMUnionId", "REG_DWORD", install.oem_union_id, cover),
    record("HKCU", p, "OemID", "REG_DWORD", 1, true),
    record("HKCU", p, "UserID", "REG_BINARY", 0, true),
    record("HKCU", p, "Version", "REG_DWORD", global_dwversion, true),
    record("HKLM", u, "DisplayIcon", "REG_SZ", install_file(global_main_app_name), true),
    record("HKLM", u, "DisplayName", "REG_SZ", global_product_name, true),
    record("HKLM", u, "DisplayVersion", "REG_SZ", global_version, true),
    record("HKLM", u, "EstimatedSize", "REG_DWORD", math.floor(global_need_disk_space / 1024), true),
    record("HKLM", u, "NoModify", "REG_DWORD", 1, true),
    record("HKLM", u, "NoRepair", "REG_DWORD", 1, true),
    record("HKLM", u, "Publisher", "REG_SZ", global_company_name, true),
    record("HKLM", u, "UninstallString", "REG_SZ", "\"" .. install_file("Uninstall.exe") .. "\"", true),
    record("HKLM", u, "InstallLocation", "REG_SZ", path, true),
    record("HKLM", u, "InstallDate", "REG_SZ", os.date("%Y%m%d"), true),
  }
end

local function write_records(list)
  for _, r in ipairs(list) do
    Lua_RegAdd(r.hkey, r.subkey, r.value, r.datatype, r.data, r.overwrite)
  end
end

function SetUnionIDToConfig(folder)
  local f = io.open((folder or global_install_path) .. "\\custom_uid.dat", "wb")
  if f then
    f:write(tostring(global_union_id))
    f:close()
  end
end

local function make_helper_shortcuts(old_icon)
  local helper = GLibTab[install_file("func_helper.dll")]
  if not helper then return false end
  Lua_RegVarByCSIDL("DESKTOP", 16)
  Lua_DeleteFile("%DESKTOP%\\" .. global_old_product_name .. ".lnk")
  Lua_RegVarByCSIDL("COMMPROGRAMS", 23)
  Lua_DelFileRecursive("%COMMPROGRAMS%\\" .. global_old_product_name)
  Sleep(500)
  local target = WString.New(nil, main_app_fullpath)
  local class = WString.New(nil, global_main_wnd_cls)
  local name = WString.New(nil, global_shortcut_name)
  if global_create_desktopshortcut then
    local create = helper:Get("CreateDesktopShortcut", "void")
    if create then create(target, class, name, old_icon) end
  end
  if global_create_quicklaunch then
    local create = helper:Get("CreateTaskbarShortcut", "void")
    if create then create(target, class, name, old_icon) end
  end
  return true
end

local function make_start_menu_shortcuts(commprograms_registered)
  if global_create_startmenushortcut ~= true then return end
  if not commprograms_registered then Lua_RegVarByCSIDL("COMMPROGRAMS", 23) end
  local folder = "%COMMPROGRAMS%"
  Lua_CreateShortcut(main_app_fullpath,
    string.format("%s\\%s\\%s.lnk", folder, global_shortcut_name, global_shortcut_name), "/menu", nil)
  Lua_CreateShortcut(install_file("Uninstall.exe"),
    string.format("%s\\%s\\卸载%s.lnk", folder, global_shortcut_name, global_shortcut_name), "", nil)
end

function InstallShellExt()
  run_and_wait(install_file("ShellExt\\ShellExtCmd.exe"), "--install")
end

-- Made in the stage, so the commit brings it along; one that the install
-- folder has already is not ours to remove later.
local function create_recorded_folder(stage_root, relative)
  if Lua_PathFileExists(install_file(relative)) then return end
  if Lua_CreateDirectory(stage_root .. "\\" .. relative) then record_entry(relative .. "\\") end
end

-- Nothing live has changed: the stage goes, and an install folder that the
-- first install made and left empty goes with it.
local function abandon_install(text)
  Lua_InstallEnd()
  remove_folder_if_empty(global_install_path)
  fail_install(text)
end

-- The install step as one transaction: the payload is unpacked and checked
-- in a folder of the installer's own beside the install folder while the
-- installed version keeps running; only then is the product stopped and
-- are the files renamed into place, which the host undoes if a rename
-- fails (and the next run if this one is cut short).
function KLPSE_OnInstall()
  Lua_Logout("KLPSE_OnInstall")
  -- Asked before the payload lands: the old layout's names are only
  -- removed from a folder that held the product already.
  local held_product = folder_holds_product()
  read_earlier_record()

  local stage = Lua_InstallBegin(global_install_path, global_reg_sub_key)
  if not stage then fail_install("释放文件时出现错误，安装程序将终止！") end
  local root, failure = stage_payload(stage)
  if not root then abandon_install(failure) end
  Lua_ExtractResource("LUA", "GLOBAL_VAR.LUAC", root .. "\\Uninst.dar0")
  Lua_ExtractResource("LUA", "UNINSTSCRIPT.LUAC", root .. "\\Uninst.dar1")
  record_entry("Uninst.dar0")
  record_entry("Uninst.dar1")
  if global_cover_unionId then
    SetUnionIDToConfig(root)
    record_entry("custom_uid.dat")
  end
  if global_create_log_folder == true then
    create_recorded_folder(root, "log")
    create_recorded_folder(root, "ZipUpdater")
    create_recorded_folder(root, "ZipUpdater\\log")
  end
  write_record(root)

  local removals = held_product and old_files() or {}
  local note = install.service_running() and SERVICE_NOTE or ""
  local committed = Lua_InstallCommit(root, removals, note, stop_product)
  if not committed then
    -- Every file is back as it was; so is the service the product's stop removed.
    if note == SERVICE_NOTE then InstallService() end
    abandon_install("释放文件时出现错误，安装程序将终止！")
  end
  if committed == "restart" then
    Lua_Logout("a file in use is replaced at the next restart: the restart finishes the install")
    global_restart_needed = true
  end
  if held_product then RemoveOldFiles(removals) end

  main_app_fullpath = string.format("%s\\%s", global_install_path, global_main_app_name)
  reg_add_list = product_records()
  write_records(reg_add_list)

  local old_icon = global_old_icon and 1 or 0
  local custom = global_custom_reg_list
  custom[#custom + 1] = record("HKLM", global_reg_sub_key, "UseOldIcon", "REG_DWORD", old_icon, true)
  custom[#custom + 1] = record("HKCU", global_reg_sub_key, "UseOldIcon", "REG_DWORD", old_icon, true)
  write_records(custom)

  fsredir:Disable()
  local registered = make_helper_shortcuts(old_icon)
  make_start_menu_shortcuts(registered)
  InstallShellExt()
  InstallCadEditorX()
  fsredir:Revert()
  UpdatePostFeedback(4)
end
