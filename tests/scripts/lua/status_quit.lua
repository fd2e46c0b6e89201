-- Application.Quit(code) ends the run with that code, even in the middle of the script.
coroutine.yield()
Application.Quit(7)
coroutine.yield()
error("the run went on after Application.Quit")
