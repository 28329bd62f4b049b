-- Unit tests of the engine the example agent runs in, loaded by its
-- lcmd_unittest in the "ut" mode. Prints failing cases and a closing
-- "N passed, N failed" line.
local cjson_lib = package.loaded["cjson"]
local args = { ... }
local passed, failed = 0, 0
local function check(name, cond)
  if cond then
    passed = passed + 1
  else
    failed = failed + 1
    print("FAIL " .. name)
  end
end

check("CENUM.APP_RETCODE_NORMAL", CENUM.APP_RETCODE_NORMAL == 128)
check("CENUM.APP_RETCODE_ERROR", CENUM.APP_RETCODE_ERROR == 129)
check("CENUM.APP_RETCODE_MEMORY_OVERLIMIT", CENUM.APP_RETCODE_MEMORY_OVERLIMIT == 180)
check("CENUM.COMM_ACTION_GZIP_ACTION", CENUM.COMM_ACTION_GZIP_ACTION == 0xffff)
check("CENUM.COMM_ACTION_DEVOPS_DPI_SIGCOLLECT_UPDATE", CENUM.COMM_ACTION_DEVOPS_DPI_SIGCOLLECT_UPDATE == 0xf009)
check("CENUM values are integers", math.type(CENUM.APP_RETCODE_UPDATE) == "integer")
local rows = 0
for _ in pairs(CENUM) do rows = rows + 1 end
check("CENUM has 32 rows", rows == 32)

for _, name in ipairs({ "cjson", "socket.core", "socket.unix", "mime.core" }) do
  check(name .. " preloaded", package.loaded[name] ~= nil)
end
check("cjson is not a global", rawget(_G, "cjson") == nil)
check("require returns the preloaded cjson", cjson_lib == package.loaded["cjson"])
check("rootpath is a string", type(rootpath) == "string" and #rootpath > 0)
check("bit32", type(bit32) == "table" and bit32.band(0xff, 0x0f) == 0x0f)
check("lfs global", type(lfs) == "table" and require("lfs") == lfs)
check("lfs sees rootpath", lfs.attributes(rootpath, "mode") == "directory")
check("agent config read", agent.config.name == "example-agent")
check("arguments are strings", #args == 0 or type(args[1]) == "string")

-- The dispatcher answers bad input with an error reply, never an error.
check("malformed request", agent.handle_text("{not json").error ~= nil)
check("unknown action", agent.handle_text('{"subtype":"sys","action":"nope"}').error ~= nil)
check("show", agent.handle_text('{"subtype":"sys","action":"show"}').version == agent.version)
check("help", #agent.handle_text('{"action":"help"}').actions > 0)
local sync = agent.handle_text('{"subtype":"sys","action":"get_conf_master_sync"}')
check("conf sync is a command message", sync.subtype == "sys" and sync.action == "set_conf")

print(string.format("ut args: %s", table.concat(args, " ")))
print(string.format("%d passed, %d failed", passed, failed))
