-- wrk script: POSTs the event-list request of a user the way the app sends it.
wrk.method = "POST"
wrk.headers["Content-Type"] = "application/x-www-form-urlencoded"
wrk.body = "auth=" .. os.getenv("ZZ_AUTH") .. "&EvtID=0&ver=3&app=mem&dbg=2&plt=iph&env=dev&tok=&fmt=json"
