-------------------------------------------------------------------------------
-- Event 5: start the browser
-------------------------------------------------------------------------------
local install_file = install.file

function KLPSE_AfterComplete()
  Lua_Logout("KLPSE_AfterComplete")
  if global_downloader_mode then
    install.start_as_user(install_file(global_main_app_name_inner), "--softid=" .. global_downloader_id)
  elseif global_silent_install then
    if global_silent_run then Lua_RunAsCurrentUserLevel(install_file(global_main_app_name), "") end
  else
    Lua_RunAsCurrentUserLevel(install_file(global_main_app_name), "")
  end
end
