-- The install logic, in the files that install.chunk lists. Their main
-- chunks fill defaults for the options the configuration left nil and
-- define the five install events that the host calls by name.
--
-- Each file is a function of its own in the compiled chunk: what the files
-- share goes through the global table `install` made here (helpers that
-- never change, and the state that one event leaves for the next).

local default = common.default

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
default("global_is_arm64_packet", false)
default("global_is_full_packet", false)
default("global_full_packet_support_arm64", false)
default("global_old_icon", false)
default("global_old_icon_day", 14)
default("global_downloader_mode", false)
default("global_downloader_id", "")
global_tb_version = {}

-------------------------------------------------------------------------------
-- Script-local state shared by the events
-------------------------------------------------------------------------------
install = {
  script_version = "1.0.0.9",
  caption = string.format("%s - 安装", global_product_name),
  oem_union_id = 3000,
  stored_union_id = 0,
  installed_version = "",
  is_upgrade = false,
}

-- Message-box styles: Yes/No or OK/Cancel, warning icon, brought to the front.
install.MB_YESNO_WARN = bit32.bor(4, 48, 65536)
install.MB_OKCANCEL_WARN = bit32.bor(1, 48, 65536)
install.MB_DEFBUTTON2 = 256
install.IDYES, install.IDOK = 6, 1

function install.end_process()
  os.exit(0)
end

function install.file(name)
  return global_install_path .. "\\" .. name
end

-- To run and wait: no verb, the file's own folder, wait for its end.
function install.run_and_wait(file, params)
  return Lua_Exec(file, nil, params, true)
end

-- The browser and web pages run as the signed-in user, never with the
-- installer's administrator rights: the shell starts them.
function install.start_as_user(file, params)
  return Lua_RunAsCurrentUserLevel(file, params)
end

-- An http(s) address goes to explorer.exe as its only argument.
function install.open_page(url)
  return install.start_as_user(url)
end

function install.has_value(v)
  return v ~= nil and v ~= ""
end
