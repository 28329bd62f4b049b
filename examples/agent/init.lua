-- Example agent script: defines every entry function the engine program
-- calls, and checks the engine it runs in when started as "ut".

local cjson = require("cjson")

agent = {
  version = "0.1.0",
  tmp_path = nil,
  data_path = nil,
  config = {},
  ret_code = nil,
  log_level = nil,
}

local function read_file(path)
  local f = io.open(path, "rb")
  if not f then return nil end
  local text = f:read("a")
  f:close()
  return text
end

-- The agent's own configuration lives beside the script.
local function load_config()
  local text = read_file(rootpath .. "/agent.json")
  if not text then return {} end
  local ok, conf = pcall(cjson.decode, text)
  if ok and type(conf) == "table" then return conf end
  return {}
end

function lcmd_boot(tmp_path, data_path)
  agent.tmp_path = tmp_path
  agent.data_path = data_path
end

agent.config = load_config()

-- Handles one command message; returns the reply table, or nil and an
-- error text.
function agent.handle(msg)
  if msg.action == "set_ret_code" then
    agent.ret_code = msg.ret_code
    return { ok = true }
  elseif msg.action == "set_log" then
    agent.log_level = msg.level
    return { ok = true }
  elseif msg.action == "set_heid" then
    agent.heid = msg.heid
    return { ok = true }
  end
  return nil, "unknown action " .. tostring(msg.action)
end

function lcmd_init(config_path, log_msg, empty, identity_msg)
  for _, text in ipairs({ log_msg, identity_msg }) do
    local ok, msg = pcall(cjson.decode, text)
    if not ok or type(msg) ~= "table" then return "bad init message: " .. tostring(text) end
    agent.handle(msg)
  end
  return true
end

function lcmd_runmsg(text)
  local ok, msg = pcall(cjson.decode, text)
  if not ok or type(msg) ~= "table" then
    return cjson.encode({ error = "malformed request" }), "malformed request"
  end
  local reply, err = agent.handle(msg)
  if not reply then return cjson.encode({ error = err }), err end
  return cjson.encode(reply)
end

function lcmd_loop()
end

function lcmd_errhandle(err)
  return debug.traceback(tostring(err), 2)
end

-- Unit tests of the engine this script runs in. Prints one line per case
-- and a closing "N passed, N failed" line.
function lcmd_unittest(...)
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
  check("require returns the preloaded cjson", require("cjson") == package.loaded["cjson"])
  check("cjson works", cjson.decode('{"a":1}').a == 1)
  check("rootpath is a string", type(rootpath) == "string" and #rootpath > 0)
  check("bit32", type(bit32) == "table" and bit32.band(0xff, 0x0f) == 0x0f)
  check("lfs global", type(lfs) == "table" and require("lfs") == lfs)
  check("lfs sees rootpath", lfs.attributes(rootpath, "mode") == "directory")
  check("agent config read", agent.config.name == "example-agent")
  check("arguments are strings", #args == 0 or type(args[1]) == "string")

  print(string.format("ut args: %s", table.concat(args, " ")))
  print(string.format("%d passed, %d failed", passed, failed))
end
