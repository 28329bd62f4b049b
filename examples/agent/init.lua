-- Example agent script.
--
-- Defines every entry function the engine program calls. Its main loop
-- serves the command channel ".__scli" in the tmp path: one request frame
-- and one reply frame per connection, a frame being a 4-byte length in
-- host byte order followed by that many bytes of JSON text.

local cjson_lib = require("cjson")
local unix = require("socket.unix")
local socket = require("socket.core")

local FRAME_LIMIT = 1024 * 1024  -- larger requests are refused
local POLL_SECONDS = 1           -- longest wait without looking at the socket

-- JSON that never raises: nil on failure.
local cjson = {}
function cjson.decode(text)
  local ok, value = pcall(cjson_lib.decode, text)
  if ok then return value end
end
function cjson.encode(value)
  local ok, text = pcall(cjson_lib.encode, value)
  if ok then return text end
end

agent = {
  version = "0.2.0",
  started = os.time(),
  tmp_path = nil,
  data_path = nil,
  config = {},
  ret_code = nil,
  log_level = "fatal",
  heid = nil,
  is_worker = false,
  running = false,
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
  local conf = cjson.decode(text)
  if type(conf) == "table" then return conf end
  return {}
end

agent.config = load_config()

local function process_id()
  local stat = read_file("/proc/self/stat")
  return stat and tonumber(stat:match("^(%d+)")) or nil
end

local function resident_kb()
  local status = read_file("/proc/self/status") or ""
  return tonumber(status:match("VmRSS:%s*(%d+)")) or 0
end

local function set_log(level, file)
  agent.log_level = level
  local ok, sys = pcall(require, "c.sys")
  if ok and type(sys) == "table" and sys.set_log then sys.set_log(level, file) end
end

-- Actions, keyed by subtype then action. Each returns a reply table.
local handlers = { sys = {}, __svr_oper = {}, arch = {} }

handlers.__svr_oper.set_ret_code = function(msg)
  agent.ret_code = msg.ret_code
  return { result = "ok" }
end

handlers.sys.set_log = function(msg)
  if type(msg.level) ~= "string" then return { error = "level missing" } end
  set_log(msg.level, type(msg.file) == "string" and msg.file or nil)
  return { result = "ok" }
end

handlers.arch.set_heid = function(msg)
  agent.heid = msg.heid
  return { result = "ok" }
end

handlers.sys.collect_memory = function()
  return { lua_kb = collectgarbage("count"), rss_kb = resident_kb() }
end

handlers.sys.show = function()
  agent.pid = agent.pid or process_id()
  return {
    pid = agent.pid,
    uptime = os.time() - agent.started,
    lua_kb = collectgarbage("count"),
    ret_code = agent.ret_code,
    log_level = agent.log_level,
    version = agent.version,
  }
end

handlers.sys.exit = function()
  io.stdout:write("agent: exit requested\n")
  agent.running = false
  return { result = "ok" }
end

-- A worker asks for the main agent's configuration; the reply is itself a
-- command message that the worker's engine runs.
handlers.sys.get_conf_master_sync = function()
  return { subtype = "sys", action = "set_conf", config = agent.config, ret_code = agent.ret_code }
end

handlers.sys.set_conf = function(msg)
  if type(msg.config) == "table" then agent.config = msg.config end
  return { result = "ok" }
end

handlers.sys.help = function()
  local list = {}
  for subtype, actions in pairs(handlers) do
    if subtype ~= "" then
      for action in pairs(actions) do list[#list + 1] = subtype .. " " .. action end
    end
  end
  table.sort(list)
  return { actions = list }
end

-- "help" alone comes without a subtype.
handlers[""] = { help = handlers.sys.help }

-- Dispatches one decoded message. Never raises: a handler error becomes
-- an error reply.
function agent.handle(msg)
  if type(msg) ~= "table" then return { error = "request is not a JSON object" } end
  local subtype = msg.subtype == nil and "" or msg.subtype
  local actions = handlers[subtype]
  local handler = actions and actions[msg.action]
  if type(handler) ~= "function" then
    return { error = string.format("unknown action %s/%s", tostring(msg.subtype), tostring(msg.action)) }
  end
  local ok, reply = pcall(handler, msg)
  if not ok then return { error = tostring(reply) } end
  return reply
end

-- Decodes and handles a request text; returns the reply table.
function agent.handle_text(text)
  local msg = cjson.decode(text)
  if msg == nil then return { error = "malformed request" } end
  return agent.handle(msg)
end

-- Reads one request frame; nil and a reason when the client is too slow,
-- closes early or sends too much.
local function read_frame(client)
  local head, err = client:receive(4)
  if not head then return nil, err end
  local len = string.unpack("=I4", head)
  if len > FRAME_LIMIT then return nil, "request too large" end
  if len == 0 then return "" end
  return client:receive(len)
end

local function write_frame(client, text)
  client:send(string.pack("=I4", #text) .. text)
end

local function serve_client(client)
  client:settimeout(POLL_SECONDS)
  local text, err = read_frame(client)
  local reply
  if text then
    reply = agent.handle_text(text)
  elseif err == "request too large" then
    reply = { error = err }
  end
  if reply then write_frame(client, cjson.encode(reply) or '{"error":"unencodable reply"}') end
  client:close()
end

local function channel_path()
  return (agent.tmp_path or "/tmp/.uci") .. "/.__scli"
end

local function open_channel()
  local path = channel_path()
  os.remove(path)  -- a socket left by an earlier run; the pid lock keeps us alone
  local server = assert(unix.stream())
  assert(server:bind(path))
  assert(server:listen(16))
  server:settimeout(POLL_SECONDS)
  return server, path
end

function lcmd_boot(tmp_path, data_path)
  agent.tmp_path = tmp_path
  agent.data_path = data_path
end

function lcmd_init(config_path, log_msg, empty, identity_msg)
  agent.config_path = config_path
  for _, text in ipairs({ log_msg, identity_msg }) do
    local reply = agent.handle_text(text)
    if reply.error then return "bad init message: " .. reply.error end
  end
  return true
end

-- Main engine: two results, the second a failure text. Worker engines: the
-- worker's own message may run as long as the worker lives.
function lcmd_runmsg(text)
  local msg = cjson.decode(text)
  if type(msg) == "table" and msg.isthread then agent.is_worker = true end
  if type(msg) == "table" and msg.subtype == "thread" and msg.action == "sleep" then
    socket.sleep(tonumber(msg.seconds) or 1)
    return cjson.encode({ result = "ok" })
  end
  local reply = agent.handle_text(text)
  return cjson.encode(reply) or '{"error":"unencodable reply"}', reply.error
end

function lcmd_loop()
  local server, path = open_channel()
  agent.running = true
  while agent.running do
    local client = server:accept()
    if client then
      local ok, err = pcall(serve_client, client)
      if not ok then pcall(client.close, client) end
    end
  end
  server:close()
  os.remove(path)
end

function lcmd_errhandle(err)
  return debug.traceback(tostring(err), 2)
end

-- The unit tests live in their own file so that the engines of the daemon
-- and its workers do not carry them.
function lcmd_unittest(...)
  local chunk = assert(loadfile(rootpath .. "/agent_test.lua"))
  return chunk(...)
end
