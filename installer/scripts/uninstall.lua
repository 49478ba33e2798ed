-- The uninstall logic, run by Uninstall.exe from the install folder after
-- the configuration (Uninst.dar0). The host calls three events by name:
-- KLPSE_BeforeUninstall before any window, KLPSE_OnUninstall for the work
-- (on the wizard's worker thread in a windowed run), KLPSE_AfterUninstall
-- at the end. Everything the install wrote goes, except the user's own data.
-- common.lua comes first in the same chunk (uninstall.chunk).

local script_version = "1.0.0.1"

common.default("global_silent_uninstall", false)

-- Extensions whose open-with lists the browser joins for its own document
-- types (it registers them itself when it becomes the default browser).
local BROWSER_TYPES = {
  { progid = function() return global_browser_html end,
    exts = { ".htm", ".html", ".shtml", ".xht", ".xhtml", ".svg", ".webp", ".mht", ".mhtml" } },
  { progid = function() return global_browser_pdf end, exts = { ".pdf" } },
}

-- The install's record of what it put into the install folder (one path a
-- line, relative to the folder; a folder the install made ends in "\\").
-- Only what it names goes, so files of the user's that shared the folder
-- stay.
local INSTALL_RECORD = "Uninst.lst"

-- What the product itself writes into its folder later. Removed only from a
-- folder that carries the product's own name: elsewhere a "log" folder may
-- be the user's.
local LATER_ENTRIES = { "log", "ZipUpdater", "custom_uid.dat" }

-- Without a record (an install damaged by hand), the product's own names.
local function product_entries()
  return {
    global_main_app_name, global_main_app_name_inner, global_service_file_name, global_proxy_file_name,
    global_liveup_file_name, "Uninstall.exe", "func_helper.dll", global_version, "substat.dll",
    "THIRD-PARTY-NOTICES.txt", "Uninst.dar0", "Uninst.dar1", INSTALL_RECORD,
  }
end

-- Registry roots as the bridge passes them: the predefined keys' 32-bit
-- values, which the bridge widens with their sign as the system does.
local HKEY_CURRENT_USER = -2147483647
local HKEY_LOCAL_MACHINE = -2147483646
local CLASS_ROOTS = {
  { name = "HKCU", hkey = HKEY_CURRENT_USER, prefix = "Software\\Classes\\" },
  { name = "HKLM", hkey = HKEY_LOCAL_MACHINE, prefix = "Software\\Classes\\" },
}

local install_dir = ""

local function install_file(name)
  return install_dir .. "\\" .. name
end

local function lower(s)
  return string.lower(s or "")
end

local function same_path(a, b)
  return lower(a):gsub("\\+$", "") == lower(b):gsub("\\+$", "")
end

local function folder_of(path)
  return string.match(path, "^(.*)\\[^\\]*$") or ""
end

local name_of = common.file_name

local function run_and_wait(file, params)
  return Lua_Exec(file, nil, params, true)
end

-- Deletes the key when it holds neither values nor subkeys (asked of the
-- key itself: the shell's "empty key" helper does not look at values
-- everywhere).
local KEY_READ = 131097
local function delete_empty_key(root, subkey)
  local advapi = GLibTab.Advapi32
  local open = advapi:Get("RegOpenKeyExW", "int")
  local query = advapi:Get("RegQueryInfoKeyW", "int")
  local close = advapi:Get("RegCloseKey", "int")
  if not (open and query and close) then return end
  local slot = RawBuffer.New(8)
  if open(root.hkey, WString.New(nil, subkey), 0, KEY_READ, slot) ~= 0 then return end
  -- Key handles are small numbers in both builds: the low half holds them.
  local key = slot:OffsetGetAsUInt32(0)
  local subkeys, values = RawBuffer.New(4), RawBuffer.New(4)
  local status = query(key, nil, nil, nil, subkeys, nil, nil, values, nil, nil, nil, nil)
  close(key)
  if status == 0 and subkeys:OffsetGetAsUInt32(0) == 0 and values:OffsetGetAsUInt32(0) == 0 then
    Lua_RegDel(root.name, subkey)
  end
end

local remove_empty_folder = common.remove_empty_folder

-------------------------------------------------------------------------------
-- Parameters
-------------------------------------------------------------------------------
local function silent_asked()
  for _, arg in ipairs(Lua_GetCommandLineArgv() or {}) do
    if arg == "/S" or arg == "/s" or arg == "/silent" then return true end
  end
  return false
end

-- The registry belongs to this copy of the product when it names this
-- folder, or no folder at all: an older copy elsewhere must not remove the
-- entries of a newer installation. Only the machine's keys decide: a user
-- who could make them look foreign would keep the product's service
-- registered on a folder that is about to go.
local function registry_is_ours()
  local location = Lua_RegQuery("HKLM", global_uninst_sub_key, "InstallLocation")
  if type(location) == "string" and location ~= "" then return same_path(location, install_dir) end
  local app_path = Lua_RegQuery("HKLM", global_reg_sub_key, "AppPath")
  if type(app_path) == "string" and app_path ~= "" then return same_path(app_path, install_dir) end
  return true
end

-------------------------------------------------------------------------------
-- Reporting through the payload's statistics library
-------------------------------------------------------------------------------
-- The same calls as the install's report, with 2 (a removal) as the kind and
-- the uninstall endpoint. A missing library or export is logged and the
-- uninstall goes on: a damaged installation must still come off.
function UninstallReport(union)
  local path = string.format("%s\\%s\\substat.dll", install_dir, global_version)
  local lib = GLibTab[path]
  if not lib then
    Lua_Logout("UninstallReport: LoadLibrary " .. path .. " failed")
    return false
  end
  local function call(name, result_type, ...)
    local fn, err = lib:Get(name, result_type)
    if not fn then
      error("GetProcAddress \"" .. name .. "\" failed, errcode : " .. tostring(err), 0)
    end
    return (fn(...))
  end
  local ok, posted = pcall(function()
    call("stat_level", nil, 2)
    if not call("stat_init", "bool") then
      Lua_Logout("STInit failed!")
      return nil
    end
    local version = common.version_numbers(global_version)
    call("stat_install_addr", nil, global_install_report_udp_host, 8100)
    call("stat_unionid", nil, union)
    call("stat_appid", nil, global_app_id)
    call("stat_version_ex", nil, version[1] or 0, version[2] or 0, version[3] or 0, version[4] or 0)
    call("stat_install", "int", 2)
    local result = call("stat_http_post", "int", global_Uninstall_PostURL, nil, 0, true)
    call("stat_close", "int", 50)
    return result
  end)
  if not ok then Lua_Logout("UninstallReport: " .. tostring(posted)) end
  lib:UnLoad()
  GLibTab[path] = nil
  return ok and posted == 1
end

-------------------------------------------------------------------------------
-- Stopping the product
-------------------------------------------------------------------------------
local function stop_product()
  local service = install_file(global_service_file_name)
  if Lua_PathFileExists(service) then run_and_wait(service, "-u") end
  common.end_programs(install_dir)
end

-------------------------------------------------------------------------------
-- Firewall, shortcuts, document types, the CAD control
-------------------------------------------------------------------------------
-- Only the rules of our programs: a rule of the same name for another
-- program stays.
function RemoveFirewallRules()
  for _, name in ipairs(common.firewall_programs()) do
    local params = string.format('advfirewall firewall delete rule name="%s" program="%s"', global_product_name,
                                 install_file(name))
    run_and_wait(common.netsh_path(), params)
  end
end

-- The taskbar pin is the shortcut file that the helper library wrote: it
-- goes like the others. The shell's unpin verbs are not used: current
-- Windows no longer offers them, and a shell without the verb may start the
-- program instead.
function RemoveShortcuts()
  Lua_RegVarByCSIDL("DESKTOP", 16)
  Lua_DeleteFileEx("%DESKTOP%\\" .. global_shortcut_name .. ".lnk")
  Lua_RegVarByCSIDL("APPDATA", 26)
  local quick_launch = "%APPDATA%\\Microsoft\\Internet Explorer\\Quick Launch\\"
  Lua_DeleteFileEx(quick_launch .. "User Pinned\\TaskBar\\" .. global_shortcut_name .. ".lnk")
  Lua_DeleteFileEx(quick_launch .. global_shortcut_name .. ".lnk")
  Lua_RegVarByCSIDL("COMMPROGRAMS", 23)
  Lua_DelFileRecursive("%COMMPROGRAMS%\\" .. global_shortcut_name)
end

-- One document type: its ProgID and the extensions' entries for it, in the
-- user's and the machine's classes. An extension keeps its default unless
-- that is still ours, and a key left empty by us goes with it.
local function remove_document_type(progid, exts)
  if not progid or progid == "" then return end
  for _, root in ipairs(CLASS_ROOTS) do
    Lua_RegDel(root.name, root.prefix .. progid)
    for _, ext in ipairs(exts) do
      local key = root.prefix .. ext
      Lua_RegDel(root.name, key .. "\\OpenWithProgids", progid)
      if Lua_RegQuery(root.name, key, "") == progid then Lua_RegDel(root.name, key, "") end
      delete_empty_key(root, key .. "\\OpenWithProgids")
      delete_empty_key(root, key)
    end
  end
end

function RemoveDocumentTypes()
  remove_document_type(global_browser_cad, global_cad_file_exts)
  for _, t in ipairs(BROWSER_TYPES) do remove_document_type(t.progid(), t.exts) end
  local notify = GLibTab.shell32 and GLibTab.shell32:Get("SHChangeNotify", "void")
  if notify then notify(134217728, 3, 0, 0) end
end

-- The control is another party's: its class goes only when it is
-- registered from our install folder.
function RemoveCadControl()
  local ocx = string.format("%s\\%s\\CadEditorX\\CADEditorLib.ocx", install_dir, global_version)
  local class_key = "CLSID\\" .. global_cad_clsid
  local server = Lua_RegQuery("HKCR", class_key .. "\\InprocServer32", "")
  if type(server) ~= "string" or not same_path(folder_of(server), folder_of(ocx)) then return end
  local regsvr32 = common.regsvr32_path()
  if regsvr32 and Lua_PathFileExists(ocx) then
    fsredir:Disable()
    run_and_wait(regsvr32, "/u /s \"" .. ocx .. "\"")
    fsredir:Revert()
  end
  if Lua_RegQuery("HKCR", class_key .. "\\InprocServer32", "") ~= nil then Lua_RegDel("HKCR", class_key) end
end

function RemoveRegistryKeys()
  for _, hive in ipairs({ "HKLM", "HKCU" }) do
    Lua_RegDel(hive, global_reg_sub_key)
    Lua_RegDel(hive, global_uninst_sub_key)
  end
end

-------------------------------------------------------------------------------
-- The install folder
-------------------------------------------------------------------------------
-- The running uninstaller cannot be deleted, but it can be moved: out of
-- the folder it goes, into a new folder of its own under the Windows temp
-- folder (only administrators may touch it: the deletion at the restart runs
-- as the system, so it must not be a place the user can swap), and from
-- there, with that folder, at the restart.
local function put_aside(path)
  local folder = Lua_GetTempFileName(Lua_ExpandEnv("%windir%\\Temp\\"), "Cvu")
  if not folder then return false end
  Lua_DeleteFileEx(folder)
  if not Lua_CreateDirectory(folder, "private") then return false end
  local aside = folder .. "\\" .. name_of(path)
  if Lua_RenameFile(path, aside) then
    Lua_DeleteFileAfterReboot(aside)
    Lua_DeleteFileAfterReboot(folder)
    return true
  end
  remove_empty_folder(folder)  -- the move did not happen
  return false
end

-- The folders below the install folder on the way to each file, deepest
-- first, so each is empty when its turn comes.
local function folders_below(files)
  local seen, list = {}, {}
  for _, file in ipairs(files) do
    local folder = folder_of(file)
    while #folder > #install_dir and not seen[lower(folder)] do
      seen[lower(folder)] = true
      list[#list + 1] = folder
      folder = folder_of(folder)
    end
  end
  table.sort(list, function(a, b) return #a > #b end)
  return list
end

local function owns_whole_folder()
  return lower(name_of(install_dir)) == lower(global_install_basepath) and not string.match(install_dir, "^%a:$")
end

-- A record line that stays inside the install folder: relative, no drive or
-- stream, no "." or ".." step, and no "%": the file functions expand
-- environment variables, and the environment is the user's.
local function inside_folder(relative)
  if relative == "" or string.find(relative, "[:%%]") or string.match(relative, "^[\\/]") then return false end
  for step in string.gmatch(relative, "[^\\/]+") do
    if string.match(step, "^[%. ]*$") then return false end
  end
  return true
end

local function read_record()
  local f = io.open(install_file(INSTALL_RECORD), "rb")
  if not f then return nil end
  local entries = {}
  for line in f:read("*a"):gmatch("[^\r\n]+") do
    if inside_folder(line) then
      entries[#entries + 1] = line
    else
      Lua_Logout("RemoveInstallFolder: record line ignored " .. line)
    end
  end
  f:close()
  return entries
end

-- The code of a path that the delete refused because it passes through a
-- link (the system's ERROR_REPARSE_POINT_ENCOUNTERED).
local THROUGH_A_LINK = 4395
local FILE_ATTRIBUTE_REPARSE_POINT = 1024

-- No folder from the install folder down to this one is a link: past one,
-- even an empty folder is somebody else's.
local function no_link_on_the_way(folder)
  local attributes_of = GLibTab.Kernel32:Get("GetFileAttributesW", "int")
  if not attributes_of then return false end
  local path = install_dir
  for step in string.gmatch(string.sub(folder, #install_dir + 2), "[^\\]+") do
    path = path .. "\\" .. step
    local attributes = attributes_of(WString.New(nil, path))
    if attributes == -1 or attributes == 4294967295 then return false end
    if math.floor(attributes / FILE_ATTRIBUTE_REPARSE_POINT) % 2 == 1 then return false end
  end
  return true
end

function RemoveInstallFolder()
  local own_exe = Lua_GetModuleFileName()
  local left = {}
  local function on_error(path, code)
    if code == THROUGH_A_LINK then
      -- Not ours: it stays, now and at the restart.
      Lua_Logout("RemoveInstallFolder: not followed, a link on the way " .. path)
      return
    end
    if same_path(path, own_exe) and put_aside(path) then return end
    Lua_Logout("RemoveInstallFolder: in use " .. path .. " (" .. tostring(code) .. ")")
    Lua_DeleteFileAfterReboot(path)
    left[#left + 1] = path
  end
  local entries = read_record()
  if not entries then
    Lua_Logout("RemoveInstallFolder: no " .. INSTALL_RECORD .. ", only the product's own names go")
    entries = product_entries()
  end
  if owns_whole_folder() then
    for _, name in ipairs(LATER_ENTRIES) do entries[#entries + 1] = name end
  end
  local removed = {}
  for _, entry in ipairs(entries) do
    removed[#removed + 1] = install_file((string.gsub(entry, "\\+$", "")))
    Lua_DelFileRecursiveEx(removed[#removed], on_error)
  end
  -- A folder goes only when nothing is left in it.
  for _, folder in ipairs(folders_below(removed)) do
    if no_link_on_the_way(folder) then remove_empty_folder(folder) end
  end
  remove_empty_folder(install_dir)
  for _, folder in ipairs(folders_below(left)) do Lua_DeleteFileAfterReboot(folder) end
  if #left > 0 then Lua_DeleteFileAfterReboot(install_dir) end
end

-------------------------------------------------------------------------------
-- Events
-------------------------------------------------------------------------------
function KLPSE_BeforeUninstall()
  Lua_Logout("KLPSE_BeforeUninstall")
  Lua_Logout("script_version:" .. script_version)
  -- An install that was cut short is finished or undone first, so that
  -- what goes is one version's files (its service goes either way).
  local _, folder, undone = Lua_InstallRecover(global_reg_sub_key)
  if folder then
    Lua_Logout(string.format("an interrupted install of %s was %s", folder, undone and "undone" or "finished"))
  end
  install_dir = folder_of(Lua_GetModuleFileName())
  global_install_path = install_dir
  global_silent_uninstall = silent_asked() or global_uninstall_useui == false
  Lua_Logout("global_install_path=" .. tostring(global_install_path))
  Lua_Logout("global_silent_uninstall=" .. tostring(global_silent_uninstall))
end

-- When the registry names another installation of the product, the
-- service, the running programs, the shortcuts, the document types and the
-- keys are that installation's: only this folder and what names it go.
function KLPSE_OnUninstall()
  Lua_Logout("KLPSE_OnUninstall")
  local ours = registry_is_ours()
  local union = GetCurrentUnionID()
  if union == 0 then union = global_union_id end
  UninstallReport(union)
  if ours then
    stop_product()
  else
    Lua_Logout("KLPSE_OnUninstall: the registry names another installation; it stays")
  end
  RemoveCadControl()
  RemoveFirewallRules()
  if ours then
    RemoveShortcuts()
    RemoveDocumentTypes()
    RemoveRegistryKeys()
  end
  RemoveInstallFolder()
end

function KLPSE_AfterUninstall()
  Lua_Logout("KLPSE_AfterUninstall")
end
