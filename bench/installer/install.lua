-- Install script of the benchmark installers: installs the payload into
-- KLP_BENCH_DEST, registers the product under HKCU, then writes to
-- KLP_BENCH_REPORT how long the unpacking took and the process's own memory
-- peaks, read through the native call bridge.
for _, event in ipairs({"KLPSE_BeforeInit", "KLPSE_BeforeInstall", "KLPSE_BeforeComplete", "KLPSE_AfterComplete"}) do
  _G[event] = function() end
end

local kernel32 = GLibTab.kernel32
local tick = kernel32:Get("GetTickCount", "uint")
local memoryInfo = kernel32:Get("K32GetProcessMemoryInfo", "int")

-- PROCESS_MEMORY_COUNTERS_EX: 80 bytes in a 64-bit process, 44 in a 32-bit one.
local word = os.getenv("KLP_BENCH_ARCH") == "i686" and 4 or 8
local size = 8 + 9 * word

-- As the product's install does it: staged and checked beside the folder,
-- then committed by renames, the transaction ended.
function KLPSE_OnInstall()
  local destination = os.getenv("KLP_BENCH_DEST")
  Lua_CreateDirectory(destination)
  local start = tick()
  local stage = Lua_InstallBegin(destination, "Software\\KlpBench")
  local ok = stage ~= nil and Lua_UnCompress7z("App.7z", stage, false)
  local elapsed = tick() - start
  local committed = ok and Lua_InstallCommit(stage, {}, "", nil)
  Lua_InstallEnd()
  local commit_ms = tick() - start - elapsed
  local counters = RawBuffer.New(size)
  counters:OffsetSetAsUInt32(0, size)
  memoryInfo(-1, counters, size)
  Lua_RegAdd("HKCU", "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\KlpBench", "DisplayName", "REG_SZ",
             "KLP bench", true)
  local report = io.open(os.getenv("KLP_BENCH_REPORT"), "w")
  report:write(string.format("ok=%s extract_ms=%d commit_ms=%d peak_private=%d peak_working_set=%d\n",
                             tostring(ok and committed == true), elapsed, commit_ms,
                             counters:OffsetGetAsUInt32(8 + 7 * word), counters:OffsetGetAsUInt32(8)))
  report:close()
end
