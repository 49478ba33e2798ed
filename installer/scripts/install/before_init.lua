-------------------------------------------------------------------------------
-- Event 1: checks and preparation
-------------------------------------------------------------------------------
local install_file, has_value, end_process = install.file, install.has_value, install.end_process
local path_file_title, path_file_name = install.path_file_title, common.file_name
local module_path = install.module_path
local digit_runs = common.version_numbers

function KLPSE_BeforeInit()
  Lua_Logout("KLPSE_BeforeInit")
  Lua_Logout("script_version:" .. install.script_version)
  install.settle_interrupted_install()

  TipInfoForXP()
  if global_is_arm64_packet then TipInfoForARM64() end
  if global_is_x64_packet then TipInfoFor32BitOS() end

  local title = path_file_title(module_path())
  AnalyzeCustomParam()
  AnalyzeSoftIdParam(title)

  install.stored_union_id = GetCurrentUnionID()
  if not global_old_icon then global_old_icon = GetUseOldIcon() end
  local oem = GetUnionByPkgName(path_file_name(module_path()))
  if oem then install.oem_union_id = oem end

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

  install.installed_version = Lua_GetFileVersion(install_file(global_main_app_name_inner))
  if global_need_disk_space == nil then global_need_disk_space = 20048128 end

  analy_filename_with_silent_param()
  if global_disable_silent_intall then
    global_silent_run = false
    global_silent_install = false
  end

  global_tb_version = digit_runs(global_version)

  if install.installed_version ~= "" then
    old_tb_version = digit_runs(install.installed_version)
    local installed = old_tb_version[1] and VersionStringToLargeInt(old_tb_version) or 0
    new_version_int = VersionStringToLargeInt(global_tb_version)
    if global_downloader_mode and new_version_int <= installed then
      install.start_as_user(install_file(global_main_app_name_inner),
                            string.format("--softid=%s", global_downloader_id))
      end_process()
    end
    if new_version_int < installed then
      local answer = Lua_MsgBox("识别到安装版本低于已安装版本，继续安装可能导致某些功能无法使用，是否放弃安装？",
                                global_product_name, install.MB_YESNO_WARN)
      if answer == install.IDYES then end_process() end
    end
  end

  if global_silent_install then analy_filename_with_shortcut_param() end
  install.log_settings()
end
