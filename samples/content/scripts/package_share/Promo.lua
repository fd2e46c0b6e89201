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

-- The attribution core with its three analytics adapters, started once.
local function Attribution()
  if Promo.attribution ~= nil then return Promo.attribution end
  Promo.attribution = PemvoADSDK ~= nil
  if not Promo.attribution then
    Log.Warn("promo", "no attribution core in this build")
    return false
  end
  PemvoADSDK.AttachVendor(PemvoADVendorFacebook.New())
  PemvoADSDK.AttachVendor(PemvoADVendorFirebase.New())
  PemvoADSDK.AttachVendor(PemvoADVendorAppsflyer.New("sample-dev-key", "org.example.lanternlibrary"))
  PemvoADSDK.Initialize(PemvoSDKConfig.GameId ~= "" and PemvoSDKConfig.GameId or "58230406675")
  return true
end

-- Once per run: the lobby was reached (the reader, and the lobby's own event).
function Promo.LobbyOpened()
  if lobbyEventSent or not Attribution() then return end
  lobbyEventSent = true
  local session = PemvoSession and PemvoSession.Current
  local reader = session and session:GetUserId() or ("guest-" .. Application.version)
  PemvoADSDK.SendGeneralEvents(PemvoPlayer.Create(reader, ""))
  PemvoADSDK.SendEvent("lobby_open", { { "books", "3" }, { "source", "sample" } })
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
