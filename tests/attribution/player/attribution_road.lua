-- The road of a session's marketing events and a rewarded ad, as content scripts take it: attach
-- the three analytics adapters, start the core, announce the player, send fixed and free events,
-- then create, load and show a rewarded ad and see its bus events. Run by `player run` with the
-- vendor stand-ins reporting to a dev server (attribution_player_test).
local hub = GameManager.Instance
hub:InitPemvoSDK(nil) -- the SDK-side components, the rewarded-ads controller among them
local ads = assert(hub.AdMobController, "the hub has no rewarded-ads controller")

local appsflyer = PemvoADVendorAppsflyer.New("dev-key-road", "id.story.road")
PemvoADSDK.AttachVendor(PemvoADVendorFacebook.New())
PemvoADSDK.AttachVendor(PemvoADVendorFirebase.New())
PemvoADSDK.AttachVendor(appsflyer)
PemvoADSDK.Initialize("10086")
PemvoADSDK.ExposeFromAndroidVersion(5)
PemvoADSDK.SendGeneralEvents(PemvoPlayer.Create("p-1001", "c-7"))
Runner.Wait(0.5) -- the launch event waits for the analytics app-instance id

PemvoADSDK.SendTutorialBegin()
PemvoADSDK.SendTutorialComplete("intro", "t-1", true)
PemvoADSDK.SendLevelUp("hero", 2)
PemvoADSDK.SendPurchase(4.99, "USD", { { "sku", "gems_100" }, { "store", "play" } })
PemvoADSDK.SendSpendVirtualCurrency("gems", "shop-1", "item", 50, "lantern")
PemvoADSDK.SendEvent("chapter_choice", { { "book", "b-102" }, { "choice", "left door" } })

local seen = {}
for id = GameEventType.ADMOB_AdLoaded, GameEventType.ADMOB_AdClose do
  GameEvent.RegisterEvent("road", id, function() seen[#seen + 1] = id end)
end
local ad = ads:CreateAD("ca-app-pub-road/rewarded")
assert(Runner.WaitUntil(function() return #seen > 0 end, 10), "the ad did not load")
assert(seen[1] == GameEventType.ADMOB_AdLoaded and ad:IsLoaded(), "the ad failed to load")
ad:Show()
assert(Runner.WaitUntil(function() return seen[#seen] == GameEventType.ADMOB_AdClose end, 10), "the ad did not close")
assert(table.concat(seen, ",") == "20014,20016,20018,20019", "ad events: " .. table.concat(seen, ","))
GameEvent.RemoveEvent("road")
print("road: ad events " .. table.concat(seen, ","))
return 0
