-------------------------------------------------------------------------------
-- Helpers
-------------------------------------------------------------------------------
local install_file, run_and_wait = install.file, install.run_and_wait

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

-- For the other files of the script.
install.path_file_title = path_file_title
install.InstallService = InstallService
install.service_running = service_running
install.UninstallService = UninstallService
install.SERVICE_NOTE = SERVICE_NOTE
install.settle_interrupted_install = settle_interrupted_install
