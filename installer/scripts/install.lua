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

local script_version = "1.0.0.9"

-- The effective settings, one line each, as the install will use them.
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

function KLPSE_BeforeInit()
  Lua_Logout("KLPSE_BeforeInit")
  Lua_Logout("script_version:" .. script_version)
  log_settings()
end

function KLPSE_BeforeInstall()
  Lua_Logout("KLPSE_BeforeInstall")
end

function KLPSE_OnInstall()
  Lua_Logout("KLPSE_OnInstall")
end

function KLPSE_BeforeComplete()
  Lua_Logout("KLPSE_BeforeComplete")
end

function KLPSE_AfterComplete()
  Lua_Logout("KLPSE_AfterComplete")
end
