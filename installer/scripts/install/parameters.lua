-------------------------------------------------------------------------------
-- Parameters: file name, command line
-------------------------------------------------------------------------------
local path_file_title = install.path_file_title

local function module_path()
  return Lua_GetModuleFileName()
end

-- The mark functions read the installer's own title unless given one.
local function has_mark(mark, title)
  title = string.lower(title or path_file_title(module_path()))
  return string.find(title, mark, 1, true) ~= nil
end

function AnalyzeCustomParam(title)
  if has_mark("@ico", title) then global_old_icon = true end
end

function analy_filename_with_silent_param(title)
  if has_mark("@st", title) then
    global_silent_install = true
    global_silent_run = true
  end
  if has_mark("@stt", title) then
    global_silent_install = true
    global_silent_run = false
  end
end

local SHORTCUT_MARKS = {
  { "@dto", "@dtc", "global_create_desktopshortcut" },
  { "@smo", "@smc", "global_create_startmenushortcut" },
  { "@qlo", "@qlc", "global_create_quicklaunch" },
  { "@dfo", "@dfc", "global_setdefaultbrowser" },
}

function analy_filename_with_shortcut_param(title)
  for _, p in ipairs(SHORTCUT_MARKS) do
    if has_mark(p[1], title) then _G[p[3]] = true end
    if has_mark(p[2], title) then _G[p[3]] = false end
  end
end

local function is_product_piece(piece)
  return string.lower(piece) == string.lower(global_product_name_inner)
end

function AnalyzeParam(title)
  Lua_Logout("AnalyzeParam ---- 安装包名称：" .. title)
  local pieces = Split(title, "_")
  if not is_product_piece(pieces[1]) or pieces[2] == nil then return end
  local n = tonumber(pieces[2])
  if n and n >= 100 and n <= 9999 then
    replace_union_id = n
    global_union_id = n
    Lua_Logout("union_id:-----------2" .. n)
  end
end

function AnalyzeSoftIdParam(title)
  local pieces, count = Split(title, "_")
  if count == 3 and is_product_piece(pieces[1]) and string.sub(pieces[3], 1, 3) == "duo" then
    global_downloader_mode = true
    global_downloader_id = pieces[2]
  end
end

function GetUnionByPkgName(file_name)
  return string.match(file_name, "^.*_.*%-(%d+).*%..*$")
end

local function starts_with_any(arg, prefixes)
  for _, p in ipairs(prefixes) do
    if string.sub(arg, 1, #p) == p then return true end
  end
  return false
end

local function is_any(arg, words)
  for _, w in ipairs(words) do
    if arg == w then return true end
  end
  return false
end

-- The installer's own arguments unless given a list.
function InitCommandLineArgv_new(argv)
  argv = argv or Lua_GetCommandLineArgv() or {}
  for _, arg in ipairs(argv) do
    if is_any(arg, { "/silent", "-silent", "/s" }) then
      global_silent_install = true
      global_show_completewindow = false
    elseif starts_with_any(arg, { "-uid=", "-uid:", "/uid:", "/uid=" }) then
      global_union_id = tonumber(string.sub(arg, 6))
    elseif starts_with_any(arg, { "/d=" }) then
      global_install_path = string.sub(arg, 4)
    elseif starts_with_any(arg, { "/dir=" }) then
      global_install_path = string.sub(arg, 6)
    elseif starts_with_any(arg, { "-path=", "-path:", "/path:", "/path=" }) then
      global_install_path = string.sub(arg, 7)
    elseif is_any(arg, { "/upgrade", "-upgrade" }) then
      global_show_completewindow = false
      install.is_upgrade = true
      global_update_install = true
      global_old_icon = true
    elseif is_any(arg, { "/ico", "-ico" }) then
      global_old_icon = true
    end
  end
end

-- For the other files of the script.
install.module_path = module_path
