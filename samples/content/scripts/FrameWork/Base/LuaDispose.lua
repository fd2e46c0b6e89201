-- Run by the host once when it shuts down: the game connection is closed.
Log.Info("framework", "dispose")
if Net and Net.IsConnected() then NetWorkManager.DisConnect() end
