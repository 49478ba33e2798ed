-- Configuration of the installers that the end-to-end tests pack: only what
-- the start-up reads. Each test installer adds its own values (--set), which
-- come after these.
Lua_Logout("config loaded")

global_app_id = 9000
-- Followed by the application id: every test installer gets its own lock.
global_install_mutex_guid = "Global\\klp-e2e-"
global_silent_install = true
global_old_icon = true
