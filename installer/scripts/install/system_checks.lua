-------------------------------------------------------------------------------
-- System checks
-------------------------------------------------------------------------------
local end_process = install.end_process

local function refuse_system(text, url_format)
  -- No is the default, and so what a silent run answers: nobody is there to
  -- read the download page.
  local answer = Lua_MsgBox(text, global_product_name, bit32.bor(install.MB_YESNO_WARN, install.MB_DEFBUTTON2))
  if answer == install.IDYES then
    install.open_page(string.format(url_format, global_version))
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

-- For the other files of the script.
install.log_settings = log_settings
