-- Configuration of the benchmark installers: a silent install and nothing
-- else the start-up would wait for.
global_app_id = 9900
global_install_mutex_guid = "Global\\klp-bench-"
global_silent_install = true
global_old_icon = true
