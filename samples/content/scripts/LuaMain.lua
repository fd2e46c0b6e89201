-- The scripts' login sequence, run by LuaManager.StartLogin: the app has no account screens of its
-- own (the publisher SDK's quick login signs the reader in), so it reports its end at once.
function LuaMain()
  Log.Info("main", "login sequence: the publisher SDK's quick login is the reader's account")
  LuaManager.Instance:OnLoginOk()
end
