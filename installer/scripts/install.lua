-- The install logic. The main chunk fills defaults for the options the
-- configuration left nil and defines the five install events that the host
-- calls by name.

local function default(name, value)
  if _G[name] == nil then _G[name] = value end
end

default("global_setdefaultbrowser", true)
default("global_create_startmenushortcut", true)
default("global_create_quicklaunch", true)
default("global_install_service", true)
default("global_create_desktopshortcut", true)
default("global_silent_install", false)
default("global_silent_run", true)
default("global_show_completewindow", true)
default("global_update_install", false)
default("global_custom_reg_list", {})
default("global_is_x64_packet", false)
default("global_is_arm64_packet", false)
default("global_is_full_packet", false)
default("global_full_packet_support_arm64", false)
default("global_old_icon", false)
default("global_old_icon_day", 14)
default("global_downloader_mode", false)
default("global_downloader_id", "")
default("global_browser_cad", "CvCadFile")
default("global_cad_clsid", "{7117DFC1-AD2A-46C9-80E0-1105FF21F19B}")
default("global_cad_file_exts", { ".dwg", ".dxf", ".step", ".stp", ".iges", ".igs",
                                   ".stl", ".sat", ".sldprt", ".sldasm", ".ipt", ".dwf" })
global_tb_version = {}

-------------------------------------------------------------------------------
-- Script-local state shared by the events
-------------------------------------------------------------------------------
local script_version = "1.0.0.9"
local install_caption = string.format("%s - 安装", global_product_name)
local oem_union_id = 3000
local stored_union_id = 0
local installed_version = ""
local is_upgrade = false

-- Message-box styles: Yes/No or OK/Cancel, warning icon, brought to the front.
local MB_YESNO_WARN = bit32.bor(4, 48, 65536)
local MB_OKCANCEL_WARN = bit32.bor(1, 48, 65536)
local MB_DEFBUTTON2 = 256
local IDYES, IDOK = 6, 1

local function end_process()
  os.exit(0)
end

local function install_file(name)
  return global_install_path .. "\\" .. name
end

-- To run and wait: no verb, the file's own folder, wait for its end.
local function run_and_wait(file, params)
  return Lua_Exec(file, nil, params, true)
end

-- The browser and web pages run as the signed-in user, never with the
-- installer's administrator rights: the shell starts them.
local function start_as_user(file, params)
  return Lua_RunAsCurrentUserLevel(file, params)
end

-- An http(s) address goes to explorer.exe as its only argument.
local function open_page(url)
  return start_as_user(url)
end

local function has_value(v)
  return v ~= nil and v ~= ""
end

-------------------------------------------------------------------------------
-- Helpers
-------------------------------------------------------------------------------
function Sleep(ms)
  local sleep = GLibTab.Kernel32:Get("Sleep")
  if sleep then sleep(ms) end
end

-- Asked in UTF-16: an install folder named in another script than the
-- system's ANSI code page has no ANSI form.
function CheckPathExist(path)
  local exists = GLibTab.Shlwapi:Get("PathFileExistsW", "int")
  if not exists then return 0 end
  return (exists(WString.New(nil, path)))
end

function VersionStringToLargeInt(t)
  return ((t[1] * 100 + t[2]) * 100 + t[3]) * 10000 + t[4]
end

function Split(s, sep)
  local pieces, pos = {}, 1
  while true do
    local first, last = string.find(s, sep, pos)
    if not first then break end
    pieces[#pieces + 1] = string.sub(s, pos, first - 1)
    pos = last + 1
  end
  pieces[#pieces + 1] = string.sub(s, pos)
  return pieces, #pieces
end

-- The installer's file name without folder and extension ("" if it has no
-- extension, so the parameter rules simply find nothing in it).
local function path_file_title(p)
  return string.match(p, ".+\\(.+)%.%w+$") or ""
end

local function path_file_name(p)
  return string.match(p, "[^\\]*$")
end

function paht_remove_filename(p)
  if string.match(p, "^%a:\\[^\\]") then
    return string.match(p, "^(.*)\\")
  end
  return string.sub(p, 1, 3)
end

function FindWnd(class, title)
  local find = GLibTab.User32:Get("FindWindowW", "int")
  if not find then return 0 end
  local c = class and WString.New(nil, class) or nil
  local t = title and WString.New(nil, title) or nil
  return (find(c, t))
end

function GetRegStringValueByName(name)
  local v = Lua_RegQuery("HKCU", global_reg_sub_key, name)
  if v == nil then v = Lua_RegQuery("HKLM", global_reg_sub_key, name) end
  if v == nil then return "0" end
  return v
end

function GetCurrentUnionID()
  local v = Lua_RegQuery("HKCU", global_reg_sub_key, "UnionId")
  if v == nil then v = Lua_RegQuery("HKLM", global_reg_sub_key, "UnionId") end
  return tonumber(v) or 0
end

function CheckUnionID()
  return GetCurrentUnionID() ~= global_union_id
end

function GetUseOldIcon()
  local v = Lua_RegQuery("HKCU", global_reg_sub_key, "UseOldIcon")
  if v ~= nil then return v == 1 end
  v = Lua_RegQuery("HKLM", global_reg_sub_key, "UseOldIcon")
  if v ~= nil then return v == 1 end
  return false
end

function GetDefaultInstallPathFor64BitApp()
  local folder = Lua_ExpandEnv("%ProgramFiles%")
  local pos = string.find(folder, "x86", 1, true)
  if pos and pos > 7 then
    folder = string.sub(folder, 1, pos - 3)
  end
  return folder .. "\\" .. global_install_basepath
end

-- Registers the service from the install folder, or from `folder`.
local function InstallService(folder)
  run_and_wait((folder or global_install_path) .. "\\" .. global_service_file_name, "-i")
end

local function service_running()
  return Lua_GetProcessId(global_service_file_name) > 0
end

local function UninstallService()
  if service_running() then run_and_wait(install_file(global_service_file_name), "-u") end
end

function UninstallSys()
  if service_running() then run_and_wait(install_file(global_service_file_name), "-uu") end
end

-- The note of a commit that stopped the service: whoever finishes or undoes
-- that commit registers the service again.
local SERVICE_NOTE = "service"

-- An install that an earlier run left cut short (killed, power lost) is
-- finished or undone before anything else looks at the machine.
local function settle_interrupted_install()
  local note, folder, undone = Lua_InstallRecover(global_reg_sub_key)
  if note == nil then return end
  Lua_Logout(string.format("an interrupted install of %s was %s", folder, undone and "undone" or "finished"))
  if note == SERVICE_NOTE then InstallService(folder) end
end

-------------------------------------------------------------------------------
-- File-system redirection for a 32-bit installer on 64-bit Windows
-------------------------------------------------------------------------------
fsredir = {}
fsredir.IsNeed = Lua_GetOSVersion() > 5 and Lua_IsWow64()
fsredir.Wow64DisableWow64FsRedirection = GLibTab.kernel32:Get("Wow64DisableWow64FsRedirection", "int")
fsredir.Wow64RevertWow64FsRedirection = GLibTab.kernel32:Get("Wow64RevertWow64FsRedirection", "int")
if fsredir.IsNeed then fsredir.pOld = RawBuffer.New(4) end

function fsredir:Disable()
  if self.IsNeed then self.Wow64DisableWow64FsRedirection(self.pOld) end
end

function fsredir:Revert()
  if self.IsNeed then self.Wow64RevertWow64FsRedirection(self.pOld:OffsetGetAsUInt32(0)) end
end

-------------------------------------------------------------------------------
-- Parameters: file name, command line
-------------------------------------------------------------------------------
local function module_path()
  return Lua_GetModuleFileName()
end

-- The mark functions read the installer's own title unless given one.
local function has_mark(mark, title)
  title = string.lower(title or path_file_title(module_path()))
  return string.find(title, mark, 1, true) ~= nil
end

function AnalyzeCustomParam(title)
  if has_mark("@ico", title) then global_old_icon = true end
end

function analy_filename_with_silent_param(title)
  if has_mark("@st", title) then
    global_silent_install = true
    global_silent_run = true
  end
  if has_mark("@stt", title) then
    global_silent_install = true
    global_silent_run = false
  end
end

local SHORTCUT_MARKS = {
  { "@dto", "@dtc", "global_create_desktopshortcut" },
  { "@smo", "@smc", "global_create_startmenushortcut" },
  { "@qlo", "@qlc", "global_create_quicklaunch" },
  { "@dfo", "@dfc", "global_setdefaultbrowser" },
}

function analy_filename_with_shortcut_param(title)
  for _, p in ipairs(SHORTCUT_MARKS) do
    if has_mark(p[1], title) then _G[p[3]] = true end
    if has_mark(p[2], title) then _G[p[3]] = false end
  end
end

local function is_product_piece(piece)
  return string.lower(piece) == string.lower(global_product_name_inner)
end

function AnalyzeParam(title)
  Lua_Logout("AnalyzeParam ---- 安装包名称：" .. title)
  local pieces = Split(title, "_")
  if not is_product_piece(pieces[1]) or pieces[2] == nil then return end
  local n = tonumber(pieces[2])
  if n and n >= 100 and n <= 9999 then
    replace_union_id = n
    global_union_id = n
    Lua_Logout("union_id:-----------2" .. n)
  end
end

function AnalyzeSoftIdParam(title)
  local pieces, count = Split(title, "_")
  if count == 3 and is_product_piece(pieces[1]) and string.sub(pieces[3], 1, 3) == "duo" then
    global_downloader_mode = true
    global_downloader_id = pieces[2]
  end
end

function GetUnionByPkgName(file_name)
  return string.match(file_name, "^.*_.*%-(%d+).*%..*$")
end

local function starts_with_any(arg, prefixes)
  for _, p in ipairs(prefixes) do
    if string.sub(arg, 1, #p) == p then return true end
  end
  return false
end

local function is_any(arg, words)
  for _, w in ipairs(words) do
    if arg == w then return true end
  end
  return false
end

-- The installer's own arguments unless given a list.
function InitCommandLineArgv_new(argv)
  argv = argv or Lua_GetCommandLineArgv() or {}
  for _, arg in ipairs(argv) do
    if is_any(arg, { "/silent", "-silent", "/s" }) then
      global_silent_install = true
      global_show_completewindow = false
    elseif starts_with_any(arg, { "-uid=", "-uid:", "/uid:", "/uid=" }) then
      global_union_id = tonumber(string.sub(arg, 6))
    elseif starts_with_any(arg, { "/d=" }) then
      global_install_path = string.sub(arg, 4)
    elseif starts_with_any(arg, { "/dir=" }) then
      global_install_path = string.sub(arg, 6)
    elseif starts_with_any(arg, { "-path=", "-path:", "/path:", "/path=" }) then
      global_install_path = string.sub(arg, 7)
    elseif is_any(arg, { "/upgrade", "-upgrade" }) then
      global_show_completewindow = false
      is_upgrade = true
      global_update_install = true
      global_old_icon = true
    elseif is_any(arg, { "/ico", "-ico" }) then
      global_old_icon = true
    end
  end
end

-------------------------------------------------------------------------------
-- System checks
-------------------------------------------------------------------------------
local function refuse_system(text, url_format)
  -- No is the default, and so what a silent run answers: nobody is there to
  -- read the download page.
  if Lua_MsgBox(text, global_product_name, bit32.bor(MB_YESNO_WARN, MB_DEFBUTTON2)) == IDYES then
    open_page(string.format(url_format, global_version))
  end
  end_process()
end

function TipInfoForXP()
  if Lua_GetOSVersion() < 6 then
    refuse_system("当前安装包不支持XP操作系统，请前往官网下载支持XP系统安装包。", global_xp_redirection_url_format)
  end
end

function TipInfoForARM64()
  if not Lua_IsARM64() then
    refuse_system("安装包不支持当前操作系统，请前往官网下载安装包。", global_x86_redirection_url_format)
  end
end

function TipInfoFor32BitOS()
  if not Lua_IsWow64() then
    refuse_system("当前安装包不支持32位操作系统，请前往官网下载32位安装包。", global_x86_redirection_url_format)
  end
end

local function digit_runs(text)
  local numbers = {}
  for d in string.gmatch(text, "(%d+)|*") do numbers[#numbers + 1] = tonumber(d) end
  return numbers
end

local function log_settings()
  local names = {
    "global_old_icon", "global_is_full_packet", "global_is_x64_packet", "global_is_arm64_packet",
    "global_union_id", "global_setdefaultbrowser", "global_create_startmenushortcut",
    "global_create_quicklaunch", "global_install_service", "global_create_desktopshortcut",
    "global_silent_install", "global_silent_run", "global_show_completewindow",
    "global_update_install", "global_install_path", "global_downloader_mode", "global_downloader_id",
  }
  for _, name in ipairs(names) do
    Lua_Logout(name .. "=" .. tostring(_G[name]))
  end
end

-------------------------------------------------------------------------------
-- Event 1: checks and preparation
-------------------------------------------------------------------------------
function KLPSE_BeforeInit()
  Lua_Logout("KLPSE_BeforeInit")
  Lua_Logout("script_version:" .. script_version)
  settle_interrupted_install()

  TipInfoForXP()
  if global_is_arm64_packet then TipInfoForARM64() end
  if global_is_x64_packet then TipInfoFor32BitOS() end

  local title = path_file_title(module_path())
  AnalyzeCustomParam()
  AnalyzeSoftIdParam(title)

  stored_union_id = GetCurrentUnionID()
  if not global_old_icon then global_old_icon = GetUseOldIcon() end
  local oem = GetUnionByPkgName(path_file_name(module_path()))
  if oem then oem_union_id = oem end

  -- An earlier installation's folder; an empty value counts as none. Only
  -- the machine's keys: the user's own could point this elevated install
  -- at a folder of the user's choosing.
  global_install_path = Lua_RegQuery("HKLM", global_uninst_sub_key, "InstallLocation")
  if not has_value(global_install_path) then global_install_path = Lua_RegQuery("HKLM", global_reg_sub_key, "AppPath") end
  if not has_value(global_install_path) then global_install_path = nil end

  if global_disable_cover and CheckUnionID() and global_install_path then
    end_process()
  end

  if not global_disable_analyze_params_from_file_name then AnalyzeParam(title) end
  InitCommandLineArgv_new()

  if not has_value(global_install_path) then
    if global_is_x64_packet or global_is_arm64_packet then
      global_install_path = GetDefaultInstallPathFor64BitApp()
    elseif fsredir.IsNeed then
      global_install_path = Lua_ExpandEnv("%ProgramFiles(x86)%\\") .. global_install_basepath
    else
      global_install_path = Lua_ExpandEnv("%ProgramFiles%\\") .. global_install_basepath
    end
  end

  installed_version = Lua_GetFileVersion(install_file(global_main_app_name_inner))
  if global_need_disk_space == nil then global_need_disk_space = 20048128 end

  analy_filename_with_silent_param()
  if global_disable_silent_intall then
    global_silent_run = false
    global_silent_install = false
  end

  global_tb_version = digit_runs(global_version)

  if installed_version ~= "" then
    old_tb_version = digit_runs(installed_version)
    local installed = old_tb_version[1] and VersionStringToLargeInt(old_tb_version) or 0
    new_version_int = VersionStringToLargeInt(global_tb_version)
    if global_downloader_mode and new_version_int <= installed then
      start_as_user(install_file(global_main_app_name_inner), string.format("--softid=%s", global_downloader_id))
      end_process()
    end
    if new_version_int < installed then
      local answer = Lua_MsgBox("识别到安装版本低于已安装版本，继续安装可能导致某些功能无法使用，是否放弃安装？",
                                global_product_name, MB_YESNO_WARN)
      if answer == IDYES then end_process() end
    end
  end

  if global_silent_install then analy_filename_with_shortcut_param() end
  log_settings()
end

-------------------------------------------------------------------------------
-- Event 2: last check before files change
-------------------------------------------------------------------------------
function CheckClient()
  if global_silent_install then return end
  if FindWnd(global_main_wnd_cls, nil) ~= 0 then
    local text = string.format("检测到 %s 正在运行", global_product_name) .. "\r\n" .. "选择[确定]强制关闭，[取消]取消安装"
    if Lua_MsgBox(text, install_caption, MB_OKCANCEL_WARN) ~= IDOK then end_process() end
  end
end

function KLPSE_BeforeInstall()
  Lua_Logout("KLPSE_BeforeInstall")
  CheckClient()
  global_dwversion = VersionStringToLargeInt(global_tb_version)
  -- A folder made outside the program-files folders gets rights of its own;
  -- an existing link is refused (the wizard checks the same).
  if global_silent_install and not Lua_CreateDirectory(global_install_path, "install") then
    Lua_MsgBox("安装路径非法，请重新修改！", install_caption)
    end_process()
  end
end

-------------------------------------------------------------------------------
-- Reporting through the payload's libraries
-------------------------------------------------------------------------------
-- The first channel stored on the machine keeps being reported.
local function reporting_union()
  if stored_union_id ~= 0 then return stored_union_id end
  return global_union_id
end

function InstallReport(version, union, app_id)
  local path = string.format("%s\\%s\\substat.dll", global_install_path, global_version)
  local lib = GLibTab[path]
  assert(lib, "LoadLibrary " .. path .. " failed")
  local function call(name, result_type, ...)
    local fn, err = lib:Get(name, result_type)
    assert(fn, "GetProcAddress \"" .. name .. "\" failed, errcode : " .. tostring(err))
    return (fn(...))
  end
  call("stat_level", nil, 2)
  if not call("stat_init", "bool") then
    Lua_Logout("STInit failed!")
    return false
  end
  call("stat_install_addr", nil, global_install_report_udp_host, 8100)
  call("stat_unionid", nil, union)
  call("stat_appid", nil, app_id)
  call("stat_version_ex", nil, version[1], version[2], version[3], version[4])
  call("stat_install", "int", installed_version == "" and 1 or 3)
  local posted = call("stat_http_post", "int", global_install_PostURL, nil, 0, true)
  call("stat_close", "int", 50)
  lib:UnLoad()
  GLibTab[path] = nil
  return posted == 1
end

local FEEDBACK_BODY = '{"schedule": %s,"version": "%s","union": "%s","stage":%d,"level":1,"op_code":1,"weights":1,"describe": "install"}'

function UpdatePostFeedback(stage)
  if not is_upgrade then return end
  local lib = GLibTab[install_file("func_helper.dll")]
  if not lib then return end
  local post = lib:Get("SendPostHttp", "bool")
  if not post then return end
  local body = string.format(FEEDBACK_BODY, tostring(GetRegStringValueByName("UpdateID")), global_version,
                             tostring(reporting_union()), stage)
  return post(WString.New(nil, global_update_PostURL), WString.New(nil, body),
              WString.New(nil, tostring(global_app_id)), WString.New(nil, tostring(GetRegStringValueByName("DeviceID"))))
end

-------------------------------------------------------------------------------
-- CAD document support
-------------------------------------------------------------------------------
function GetCadOcxPath()
  return string.format("%s\\%s\\CadEditorX\\CADEditorLib.ocx", global_install_path, global_version)
end

function GetCadRegSvr32Path()
  if not global_is_x64_packet and fsredir.IsNeed then
    return "%windir%\\SysWOW64\\regsvr32.exe"
  end
  return "%windir%\\System32\\regsvr32.exe"
end

function InstallCadEditorXCom()
  local ocx = GetCadOcxPath()
  if CheckPathExist(ocx) == 0 then
    Lua_Logout("InstallCadEditorXCom: OCX missing: " .. ocx)
    return false
  end
  local regsvr32 = GetCadRegSvr32Path()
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

-------------------------------------------------------------------------------
-- Event 3: the install step
-------------------------------------------------------------------------------
local OLD_LAYOUT_FILES = {
  "65.0.3325.181.manifest", "chrome.dll", "chrome_100_percent.pak", "chrome_200_percent.pak",
  "chrome_child.dll", "chrome_elf.dll", "chrome_watcher.dll", "d3dcompiler_47.dll", "icudtl.dat",
  "libegl.dll", "libglesv2.dll", "long_sleep_tips.exe", "nacl_irt_x86_32.nexe", "nacl_irt_x86_64.nexe",
  "nacl64.exe", "natives_blob.bin", "pcid.dll", "resources.pak", "snapshot_blob.bin",
  "locales", "PepperFlash", "theme",
}

local PROCESSES_TO_STOP = {
  function() return global_main_app_name_inner end,
  function() return global_service_file_name end,
  function() return global_liveup_file_name end,
  function() return "Upg.exe" end,
  function() return global_main_app_name end,
  function() return global_proxy_file_name end,
  function() return "EditImage.exe" end,
  function() return "ScreenCapture.exe" end,
  function() return "Recorder.exe" end,
  function() return "obs-ffmpeg-mux.exe" end,
  function() return "notifycenter.exe" end,
}

local function stop_product()
  UninstallSys()
  UninstallService()
  Sleep(1000)
  -- Only the programs in the install folder: another vendor's program of
  -- the same name keeps running.
  for _, name in ipairs(PROCESSES_TO_STOP) do Lua_KillAllTaskByName(name(), global_install_path) end
  Sleep(500)
  Lua_KillAllTaskByName(global_main_app_name_inner, global_install_path)
end

local function remove_folder_if_empty(path)
  local remove = GLibTab.Kernel32:Get("RemoveDirectoryW", "int")
  return remove ~= nil and remove(WString.New(nil, path)) ~= 0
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
  Lua_MsgBox(text, install_caption)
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
  if #installed_version > 6 and installed_version ~= global_version then names[#names + 1] = installed_version end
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
    record("HKLM", p, "OEMUnionId", "REG_DWORD", oem_union_id, cover),
    record("HKLM", p, "OemID", "REG_DWORD", 1, true),
    record("HKLM", p, "UserID", "REG_BINARY", 0, true),
    record("HKCU", p, "LockDef", "REG_DWORD", 1, true),
    record("HKCU", p, "AppPath", "REG_SZ", path, true),
    record("HKCU", p, "UnionId", "REG_DWORD", global_union_id, cover),
    record("HKCU", p, "OEMUnionId", "REG_DWORD", oem_union_id, cover),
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
  local note = service_running() and SERVICE_NOTE or ""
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

-------------------------------------------------------------------------------
-- Event 4: firewall, service, default browser, report
-------------------------------------------------------------------------------
function AddFirewallItem(name)
  local program = string.format("%s\\%s", global_install_path, name)
  local params = string.format('advfirewall firewall add rule name="%s" dir=in action=allow program="%s" enable=yes',
                               global_product_name, program)
  Lua_Exec("%windir%\\system32\\netsh.exe", nil, params, false, false, 0)
end

function AddFirewallAll()
  AddFirewallItem(global_main_app_name)
  AddFirewallItem(global_main_app_name_inner)
  AddFirewallItem(global_service_file_name)
  AddFirewallItem(global_proxy_file_name)
  AddFirewallItem(global_liveup_file_name)
  AddFirewallItem(global_version .. "\\tools.exe")
end

function HandleSetAsDefaultBrowser()
  if is_upgrade then global_setdefaultbrowser = true end
  local browser = install_file(global_main_app_name_inner)
  if global_setdefaultbrowser then
    run_and_wait(browser, "--set-as-default-browser")
  else
    run_and_wait(browser, global_register)
  end
end

function KLPSE_BeforeComplete()
  Lua_Logout("KLPSE_BeforeComplete")
  AddFirewallAll()
  if global_install_service then InstallService() end
  -- The backups of the replaced files go once the service runs from the
  -- new ones; until then a cut-short run is finished by the next.
  Lua_InstallEnd()
  HandleSetAsDefaultBrowser()
  report_union_id = reporting_union()
  InstallReport(global_tb_version, report_union_id, global_app_id)
  UpdatePostFeedback(8)
end

-------------------------------------------------------------------------------
-- Event 5: start the browser
-------------------------------------------------------------------------------
function KLPSE_AfterComplete()
  Lua_Logout("KLPSE_AfterComplete")
  if global_downloader_mode then
    start_as_user(install_file(global_main_app_name_inner), "--softid=" .. global_downloader_id)
  elseif global_silent_install then
    if global_silent_run then Lua_RunAsCurrentUserLevel(install_file(global_main_app_name), "") end
  else
    Lua_RunAsCurrentUserLevel(install_file(global_main_app_name), "")
  end
end
