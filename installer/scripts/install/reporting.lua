-------------------------------------------------------------------------------
-- Reporting through the payload's libraries
-------------------------------------------------------------------------------
local install_file = install.file

-- The first channel stored on the machine keeps being reported.
local function reporting_union()
  if install.stored_union_id ~= 0 then return install.stored_union_id end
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
  call("stat_install", "int", install.installed_version == "" and 1 or 3)
  local posted = call("stat_http_post", "int", global_install_PostURL, nil, 0, true)
  call("stat_close", "int", 50)
  lib:UnLoad()
  GLibTab[path] = nil
  return posted == 1
end

local FEEDBACK_BODY = '{"schedule": %s,"version": "%s","union": "%s","stage":%d,"level":1,"op_code":1,"weights":1,"describe": "install"}'

function UpdatePostFeedback(stage)
  if not install.is_upgrade then return end
  local lib = GLibTab[install_file("func_helper.dll")]
  if not lib then return end
  local post = lib:Get("SendPostHttp", "bool")
  if not post then return end
  local body = string.format(FEEDBACK_BODY, tostring(GetRegStringValueByName("UpdateID")), global_version,
                             tostring(reporting_union()), stage)
  return post(WString.New(nil, global_update_PostURL), WString.New(nil, body),
              WString.New(nil, tostring(global_app_id)), WString.New(nil, tostring(GetRegStringValueByName("DeviceID"))))
end

-- For the other files of the script.
install.reporting_union = reporting_union
