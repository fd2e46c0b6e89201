-- Sound clips of the books and screens: loaded as the engine's clips; the desktop engine has no
-- audio output, so a clip that would play is written to the log with its length.
local Sound = {}

function Sound.PlayFile(path)
  local clip = Util.GetAudioByPath(path)
  local name = path:match("[^/]+$")
  if clip then
    Log.Info("sound", string.format("plays %s (%.2f s)", name, clip.length))
  else
    Log.Warn("sound", "no clip at " .. path)
  end
  return clip
end

function Sound.PlayAsset(path, bundle)
  local clip = ResouseManager.LoadAudioClipFromRes(path, bundle)
  if clip then
    Log.Info("sound", string.format("plays %s (%.2f s)", path, clip.length))
  else
    Log.Warn("sound", "no clip " .. path .. " in " .. bundle)
  end
  return clip
end

return Sound
