-- The lobby's marketing side: one attribution event when the reader reaches the lobby (through
-- the attribution core and its analytics adapters), and the bonus-star offer, a rewarded video ad
-- (the hub's ads controller): a star for every ad watched to the end. The stars are kept in the
-- settings store.
local Signal = require("package_share/Signal")

local Promo = {}
local AD_UNIT = "sample-rewarded-bonus-star"
local STARS_KEY = "bonus_stars"
local lobbyEventSent = false

function Promo.Stars() return PlayerPrefs.GetInt(STARS_KEY, 0) end

-- Once per run: the lobby was reached.
function Promo.LobbyOpened()
  if lobbyEventSent then return end
  lobbyEventSent = true
  if not PemvoADSDK then
    Log.Warn("promo", "no attribution core in this build")
    return
  end
  PemvoADSDK.SendEvent("lobby_open", { books = "3", source = "sample" })
  Log.Info("promo", "attribution event lobby_open sent")
end

-- Loads a rewarded ad and shows it once it is there; the reward adds a star.
function Promo.OfferBonusStar()
  local ads = GameManager.Instance.AdMobController
  if not ads then
    Log.Warn("promo", "no rewarded ads in this build")
    return
  end
  if Promo.showing then return end
  Promo.showing = true
  Log.Info("promo", "offers a bonus star: loading a rewarded ad")
  local ad
  local function done(text)
    GameEvent.RemoveEvent("promo")
    Promo.showing = false
    Log.Info("promo", text)
  end
  GameEvent.RegisterEvent("promo", GameEventType.ADMOB_AdLoaded, function() ad:Show() end)
  GameEvent.RegisterEvent("promo", GameEventType.ADMOB_AdLoadFail, function() done("no ad to show just now") end)
  GameEvent.RegisterEvent("promo", GameEventType.ADMOB_AdOpenFail, function() done("the ad did not open") end)
  GameEvent.RegisterEvent("promo", GameEventType.ADMOB_AdReward, function()
    PlayerPrefs.SetInt(STARS_KEY, Promo.Stars() + 1)
    PlayerPrefs.Save()
    Signal.Emit("stars", Promo.Stars())
    Log.Info("promo", "the reader earned a bonus star (" .. Promo.Stars() .. " now)")
  end)
  GameEvent.RegisterEvent("promo", GameEventType.ADMOB_AdClose, function() done("the ad closed") end)
  ad = ads:CreateAD(AD_UNIT)
end

return Promo
