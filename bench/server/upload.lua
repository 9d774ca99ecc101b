-- wrk script: uploads one card the way the app sends it (raw bytes, parameters in the
-- query), each request as if from another client behind a trusted proxy, so that the
-- per-client shares of the decoding threads do not cap the figure.
wrk.method = "POST"
wrk.headers["Content-Type"] = "application/octet-stream"
local f = assert(io.open(os.getenv("ZZ_UPLOAD_FILE"), "rb"))
wrk.body = f:read("*a")
f:close()
local n = 0
request = function()
  n = n + 1
  return wrk.format(nil, nil, {["X-Forwarded-For"] = "10.77." .. (n % 250) .. "." .. (math.random(1, 250))})
end
