-------------------------------------------------------------------------------
-- Event 4: firewall, service, default browser, report
-------------------------------------------------------------------------------
local install_file, run_and_wait = install.file, install.run_and_wait

function AddFirewallItem(name)
  local program = string.format("%s\\%s", global_install_path, name)
  local params = string.format('advfirewall firewall add rule name="%s" dir=in action=allow program="%s" enable=yes',
                               global_product_name, program)
  Lua_Exec(common.netsh_path(), nil, params, false, false, 0)
end

function AddFirewallAll()
  for _, name in ipairs(common.firewall_programs()) do AddFirewallItem(name) end
end

function HandleSetAsDefaultBrowser()
  if install.is_upgrade then global_setdefaultbrowser = true end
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
  if global_install_service then install.InstallService() end
  -- The backups of the replaced files go once the service runs from the
  -- new ones; until then a cut-short run is finished by the next.
  Lua_InstallEnd()
  HandleSetAsDefaultBrowser()
  report_union_id = install.reporting_union()
  InstallReport(global_tb_version, report_union_id, global_app_id)
  UpdatePostFeedback(8)
end
