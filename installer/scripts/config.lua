-- Settings of one installer build. This chunk only assigns globals; the
-- install script fills in defaults for whatever is left nil.

-- Product identity and file names
global_install_basepath = "Corvo"
global_product_name = "青禾双核浏览器"
global_shortcut_name = "青禾双核浏览器"
global_product_name_inner = "Corvo"
global_version = "7.0.6.18"
global_app_id = 96
global_company_name = "Qinghe Software Example Co., Ltd."
global_legalcopyright = "Copyright (C) 2026 Qinghe Software Example Co., Ltd."
global_main_app_name = "CorvoLauncher.exe"
global_main_app_name_inner = "Corvo.exe"
global_old_product_name = "青禾浏览器"
global_service_file_name = "CorvoSvr.exe"
global_proxy_file_name = "corvo_proxy.exe"
global_liveup_file_name = "CorvoLiveup.exe"
global_browser_html = "CorvoHTM"
global_browser_pdf = "CvPdfFile"
global_register = "--register-corvo-browser"
global_main_wnd_cls = "Corvo"
global_http_Agent = "HALCYON2024"

-- Registry keys
global_uninst_sub_key = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Corvo"
global_reg_sub_key = "SOFTWARE\\Corvo"

-- Channel ids
global_union_id = 1731
global_union_id_x64 = 1731
global_360_union_id = 1203
global_qg_union_id = 1202
global_1261_union_id = 1261

-- Endpoints
global_install_PostURL = "http://stat.corvo.example/api/InstallStat"
global_Uninstall_PostURL = "http://stat.corvo.example/api/UnInstallStat"
global_update_PostURL = "https://update.corvo.example/api/v1/update/feed"
global_install_report_udp_host = "udp.corvo.example"
global_feedback_list_url = "http://dc.corvo.example/api/v1/label_group/c/list"
global_feedback_add_url = "http://dc.corvo.example/api/v1/feedback/add"
global_licence_url = "http://www.corvo.example/licence.html"
global_xp_redirection_url_format = "http://www.corvo.example/expand/xp?from=%s"
global_x86_redirection_url_format = "http://www.corvo.example/expand/x86?from=%s"
-- Offer service of downloader packages: host name (and ":port"), always
-- reached over HTTPS; an extra CA file (PEM or DER) to trust besides the
-- system's roots, or "" for none.
global_offer_host = "offer.corvo.example"
global_offer_ca_file = ""

-- Switches
global_need_disk_space = 150347776
global_silent_install = false
global_show_completewindow = true
global_create_log_folder = false
global_disable_silent_intall = true
global_old_icon = true
global_uninstall_useui = true
global_uninstall_no_start_prompt = true
global_startuseexplorer_level = true

-- Channels whose packages take no union id from their file name.
global_disable_analyze_params_from_file_name =
  global_union_id == global_360_union_id or
  global_union_id == global_qg_union_id or
  global_union_id == global_1261_union_id
