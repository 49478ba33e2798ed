-- What the install and the uninstall script share. Each script is compiled
-- from a list of source files (install.chunk, uninstall.chunk) into one
-- chunk, this file first. luac makes every file of a chunk a function of its
-- own, run in the list's order: the files see one another only through
-- globals, so this one hands its values over in the global table `common`.

common = {}

-- Fills a setting that the configuration left nil.
function common.default(name, value)
  if _G[name] == nil then _G[name] = value end
end
local default = common.default

-- The CAD document support: the browser's ProgID for drawings, the control's
-- class and the extensions the browser opens.
default("global_browser_cad", "CvCadFile")
default("global_cad_clsid", "{7117DFC1-AD2A-46C9-80E0-1105FF21F19B}")
default("global_cad_file_exts", { ".dwg", ".dxf", ".step", ".stp", ".iges", ".igs",
                                   ".stl", ".sat", ".sldprt", ".sldasm", ".ipt", ".dwf" })
default("global_is_x64_packet", false)

function Sleep(ms)
  local sleep = GLibTab.Kernel32:Get("Sleep")
  if sleep then sleep(ms) end
end

-- The channel that an earlier install stored, the user's first; 0 for none.
function GetCurrentUnionID()
  local v = Lua_RegQuery("HKCU", global_reg_sub_key, "UnionId")
  if v == nil then v = Lua_RegQuery("HKLM", global_reg_sub_key, "UnionId") end
  return tonumber(v) or 0
end

-- The numbers of a version text ("7.0.6.18": 7, 0, 6, 18).
function common.version_numbers(text)
  local numbers = {}
  for d in string.gmatch(text, "%d+") do numbers[#numbers + 1] = tonumber(d) end
  return numbers
end

-- The last step of a path: a file's or folder's own name.
function common.file_name(path)
  return string.match(path, "[^\\]*$")
end

-- The product's programs that may run while its files are replaced or
-- removed, in the order they are ended.
function common.processes_to_stop()
  return {
    global_main_app_name_inner, global_service_file_name, global_liveup_file_name, "Upg.exe",
    global_main_app_name, global_proxy_file_name, "EditImage.exe", "ScreenCapture.exe", "Recorder.exe",
    "obs-ffmpeg-mux.exe", "notifycenter.exe",
  }
end

-- The programs that the install lets through the firewall (each its own
-- rule of the product's name), relative to the install folder.
function common.firewall_programs()
  return { global_main_app_name, global_main_app_name_inner, global_service_file_name, global_proxy_file_name,
           global_liveup_file_name, global_version .. "\\tools.exe" }
end

-- Ends the product's programs that run from `folder`: another vendor's
-- program of the same name keeps running. The browser is asked for once
-- more after a pause, in case one of the others had just started it.
function common.end_programs(folder)
  for _, name in ipairs(common.processes_to_stop()) do Lua_KillAllTaskByName(name, folder) end
  Sleep(500)
  Lua_KillAllTaskByName(global_main_app_name_inner, folder)
end

-- Removes the folder if it is empty: true when it went.
function common.remove_empty_folder(path)
  local remove = GLibTab.Kernel32:Get("RemoveDirectoryW", "int")
  return remove ~= nil and remove(WString.New(nil, path)) ~= 0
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

-- A program of the system folder that `api` reports (never %windir%: the
-- user's environment may name any folder, and the installer runs elevated).
-- Nil when the system names no folder.
local function system_program(api, name)
  local folder_of = GLibTab.Kernel32:Get(api, "uint")
  local folder = WString.New(260)
  local length = folder_of and folder_of(folder, 260) or 0
  if length == 0 or length >= 260 then return nil end
  return tostring(folder) .. "\\" .. name
end

-- The regsvr32 of the CAD control's width: a 32-bit process on 64-bit
-- Windows registers the control of a 32-bit package with SysWOW64's; the
-- control of an x64 package, or of the process's own width, with the system
-- folder's. Run it with the redirection off (fsredir:Disable()): only then
-- does a 32-bit process reach the 64-bit system folder by that path.
function common.regsvr32_path()
  local api = (Lua_IsWow64() and not global_is_x64_packet) and "GetSystemWow64DirectoryW" or "GetSystemDirectoryW"
  return system_program(api, "regsvr32.exe")
end

-- netsh, for the firewall rules: the system folder's, of the installer's
-- own width as before.
function common.netsh_path()
  return system_program("GetSystemDirectoryW", "netsh.exe")
end
