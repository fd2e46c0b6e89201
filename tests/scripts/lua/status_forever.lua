-- Never ends on its own: the runner's time limit ends it with status 124.
while true do coroutine.yield() end
