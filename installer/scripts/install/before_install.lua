-------------------------------------------------------------------------------
-- Event 2: last check before files change
-------------------------------------------------------------------------------
local end_process = install.end_process

function CheckClient()
  if global_silent_install then return end
  if FindWnd(global_main_wnd_cls, nil) ~= 0 then
    local text = string.format("检测到 %s 正在运行", global_product_name) .. "\r\n" .. "选择[确定]强制关闭，[取消]取消安装"
    if Lua_MsgBox(text, install.caption, install.MB_OKCANCEL_WARN) ~= install.IDOK then end_process() end
  end
end

function KLPSE_BeforeInstall()
  Lua_Logout("KLPSE_BeforeInstall")
  CheckClient()
  global_dwversion = VersionStringToLargeInt(global_tb_version)
  -- A folder made outside the program-files folders gets rights of its own;
  -- an existing link is refused (the wizard checks the same).
  if global_silent_install and not Lua_CreateDirectory(global_install_path, "install") then
    Lua_MsgBox("安装路径非法，请重新修改！", install.caption)
    end_process()
  end
end
