// The shell's classes as content scripts use them: members in the kind the scripts expect
// (properties that read as values, countdowns as text builders, a JSON tree to walk), the "none"
// answers, the descrambling settings as settings, the hub's and the network side's members, and
// outside input that must be refused rather than crash or run away (a NUL in a path, dates
// outside the calendar, compiled chunks through every loading path).
#include <string>
#include <vector>

#include "core/AppConfig.h"
#include "core/GameConfig.h"
#include "net/NetWorkManager.h"
#include "shell/GameManager.h"
#include "tests/host/host_fixture.h"
#include "tests/support/log_capture.h"

namespace {

using hosttest::HostTest;
using testsupport::LogCapture;

class ScriptApi : public HostTest {
 protected:
  ScriptApi() {
    app::GameConfig::ResetForTests();
    app::GameManager::ResetForTests();
    net::NetWorkManager::ResetForTests();
  }
  ~ScriptApi() override {
    app::GameManager::ResetForTests();
    net::NetWorkManager::ResetForTests();
    app::GameConfig::ResetForTests();
  }
  // Runs each check (a Lua expression that must be true) and reports the ones that are not.
  void ExpectAll(const std::vector<std::string>& checks) {
    for (const auto& c : checks) {
      eng::ValueArray out;
      std::string err;
      const bool ran = binder().Run("return " + c, "check", &out, &err);
      EXPECT_TRUE(ran && !out.empty() && out[0].type() == eng::Value::Type::Bool && out[0].AsBool())
          << c << (ran ? "" : "\n" + err);
    }
  }
};

TEST_F(ScriptApi, PropertiesReadAsValuesAndCountdownsAreTextBuilders) {
  Init("");
  ExpectAll({
      "type(Util.NetAvailable) == 'boolean' and type(Util.IsWifi) == 'boolean'",
      "GameConfig.DataKey == 'Android'",
      "NetTcpClient.New().Status == ConnectionStatus.NONE and NetTcpClient.New().IsConnected == false",
      "Util.GetCDTimeSeconds(3725):ToString() == '1H2m5s'",
      "tostring(Util.GetCDTimeSeconds(0)) == '-1' and Util.GetCDTimeSeconds(60) .. '!' == '1m!'",
      "Util.GetCDTimeSeconds(3661).Length == 6",
      "Util.GetCDTime(DateTime.FromWallSeconds(7200), DateTime.FromWallSeconds(0)):ToString() == '2H'",
      "StringBuilder.New('a'):Append(1):Append(true):ToString() == 'a1True'",
      "Sprite.Create(Texture2D.New(4, 4), Rect(0, 0, 4, 4)).pixelsPerUnit == 100",
      "Sprite.Create(Texture2D.New(4, 4), Rect(0, 0, 4, 4), Vector2(0, 0), 32).pixelsPerUnit == 32",
  });
}

TEST_F(ScriptApi, JsonStrConvertGivesATreeToWalk) {
  Init("");
  Run("doc = Util.JsonStrConvert('{\"a\": [1, 2.5, {\"b\": \"x\"}], \"t\": true, \"n\": null}')");
  ExpectAll({
      "doc.Type == 'Object' and doc.Count == 3 and doc:ContainsKey('a') and not doc:ContainsKey('z')",
      "doc.Keys[1] == 'a' and doc.Keys[3] == 'n'",
      "doc:GetValue('a').Type == 'Array' and doc:GetValue('a').Count == 3",
      "doc:GetValue('a'):GetValue(0).Value == 1 and math.type(doc:GetValue('a'):GetValue(0).Value) == 'integer'",
      "doc:GetValue('a'):GetValue(1).Type == 'Float' and doc:GetValue('a'):GetValue(1).Value == 2.5",
      "doc['a'][2]['b'].Value == 'x' and doc.a[2].b.Value == 'x'",
      "doc:GetValue('a'):GetValue(3) == nil and doc:GetValue('z') == nil and doc.z == nil",
      "doc.t.Value == true and doc.n.Type == 'Null' and doc.n.Value == nil",
      "doc:ToString() == '{\"a\":[1,2.5,{\"b\":\"x\"}],\"t\":true,\"n\":null}'",
      "doc:ToTable().a[3].b == 'x' and doc:ToTable().t == true",
      "not pcall(Util.JsonStrConvert, '{\"a\": ')",
  });
  // Nesting is parsed without recursion and bounded, with a clear error.
  auto r = Run("return pcall(Util.JsonStrConvert, string.rep('[', 100000) .. string.rep(']', 100000))");
  ASSERT_EQ(r.size(), 2u);
  EXPECT_FALSE(r[0].AsBool());
  EXPECT_NE(r[1].AsText().find("nested deeper than 1000 levels"), std::string::npos) << r[1].AsText();
  EXPECT_EQ(Eval("Util.JsonStrConvert(string.rep('[', 1000) .. string.rep(']', 1000)):ToString():len()").AsInt(), 2000);
}

TEST_F(ScriptApi, NoneAnswers) {
  Script("proto/game.pb", "schema");
  Init("");
  ExpectAll({
      "GameHelpUtil.Path2BundleName(nil) == nil and GameHelpUtil.Path2BundleName('') == nil",
      "GameHelpUtil.Path2BundleName('a/b/ui.brelpak') == 'ui'",
      "GameHelpUtil.RemoveCloneStr(nil) == nil and GameHelpUtil.RemoveCloneStr('') == ''",
      "GameHelpUtil.RemoveCloneStr('Cell(Clone)(Clone)') == 'Cell'",
      "GameHelpUtil.LoadPBFile('proto/none.pb') == nil",
      "GameHelpUtil.LoadPBFile('proto/game.pb') == 'schema'",
  });
}

// The descrambling head and key are settings of this process: scripts read and write them (a
// bad length is refused), a write does not create a stray field, and neither value is logged.
TEST_F(ScriptApi, EncryptHeadAndKeyAreSettings) {
  Init("");
  LogCapture log;
  ExpectAll({
      "AppConfig.EncryptHead == 'Br#' and AppConfig.EncryptKey == 'q7Mx2Lv9Kp4Wz8Nc'",
      "not pcall(function() AppConfig.EncryptKey = 'tooShort' end)",
      "not pcall(function() AppConfig.EncryptHead = 'long head' end)",
      "AppConfig.EncryptKey == 'q7Mx2Lv9Kp4Wz8Nc'",
  });
  Run("AppConfig.EncryptKey = 'Zy0Xw1Vu2Ts3Rq4P'; AppConfig.EncryptHead = 'abc'");
  EXPECT_EQ(std::u16string(app::AppConfig::EncryptKey.begin(), app::AppConfig::EncryptKey.end()), u"Zy0Xw1Vu2Ts3Rq4P");
  EXPECT_EQ(std::u16string(app::AppConfig::EncryptHead.begin(), app::AppConfig::EncryptHead.end()), u"abc");
  ExpectAll({"rawget(AppConfig, 'EncryptKey') == nil and AppConfig.EncryptKey == 'Zy0Xw1Vu2Ts3Rq4P'"});
  auto r = Run("return select(2, pcall(function() AppConfig.EncryptKey = 'my secret key!!' end))");
  ASSERT_EQ(r.size(), 1u);
  EXPECT_NE(r[0].AsText().find("AppConfig.EncryptKey needs 16 characters"), std::string::npos) << r[0].AsText();
  EXPECT_EQ(r[0].AsText().find("my secret"), std::string::npos);
  for (const auto& line : log.texts()) {
    EXPECT_EQ(line.find("Zy0Xw1Vu2Ts3Rq4P"), std::string::npos) << line;
    EXPECT_EQ(line.find("q7Mx2Lv9Kp4Wz8Nc"), std::string::npos) << line;
  }
}

TEST_F(ScriptApi, HubEventTablesAndTheNetworkSide) {
  Init("");
  ExpectAll({
      // The hub's generic and by-reference members in their script forms.
      "GameManager.Instance:AddOnecComponent('LuaComponent') ~= nil",
      "GameManager.Instance:AddOnecComponent('LuaComponent') == nil",
      "GameManager.Instance.gameManager:GetComponent('LuaComponent') ~= nil",
      "GameManager.Instance:InitManager('Extra', nil).name == 'Extra'",
      "(function() local o = GameObject.New('Mine') return GameManager.Instance:InitManager('Other', o) == o end)()",
      "GameManager.Instance.sInitDelegate == nil",
      "(function() local n = 0 GameManager.Instance.sInitDelegate = function() n = n + 1 end "
      "GameManager.Instance.sInitDelegate() return n == 1 end)()",
      // An event table of its own.
      "(function() local t, got = GameEventBase.New() t:RegisterEvent('m', 10, function(a) got = a end) "
      "t:SendEvent(10, {3}) local before = t:Count(10) t:RemoveEvent('m') return got == 3 and before == 1 "
      "and t:Count(10) == 0 end)()",
      // The manager's and the script client's members.
      "#NetWorkManager.Instance:LuaToBytes(7, 'abc') == 35 and NetWorkManager.Instance:LuaToBytes(7, nil) == nil",
      "(function() local c = SimpleClient.New() c:SendNetNotify(NetNotify.New(ConnectionStatus.CONNECTED)) "
      "local p = NetPacket.New(NetPacketHeader.New(2002, 4)) p.dataBytes = 'pong' c:AddReceivePackage(p) "
      "return c.m_netNotify.Count == 1 and c.m_receivePackage.Count == 1 "
      "and c.m_receivePackage:Peek().header.type == 2002 and c.m_netNotify:Dequeue().status == 2 "
      "and c.m_netNotify:Dequeue() == nil end)()",
      "(function() local c, seen = SimpleClient.New() c.ConnectNotify = function(s) seen = s end "
      "c:SendNetNotify(NetNotify.New(ConnectionStatus.CONNECTED)) c:UpdateNetwork(0) "
      "return seen == 2 and c.IsActive and type(c.ConnectNotify) == 'function' end)()",
  });
}

TEST_F(ScriptApi, PathsWithANulAreRefusedNeverCutShort) {
  Script("secret.txt", "the secret");
  Init("");
  const std::string cut = script::QuoteLuaString(LuaDir() + "secret.txt") + " .. '\\0.lua'";
  auto r = Run("return pcall(Util.GetFileText, " + cut + ")");
  ASSERT_EQ(r.size(), 2u);
  EXPECT_FALSE(r[0].AsBool());
  EXPECT_NE(r[1].AsText().find("Illegal characters in path."), std::string::npos) << r[1].AsText();
  ExpectAll({
      "Util.GetFileBytes(" + cut + ") == nil",
      "not pcall(Util.md5file, " + cut + ")",
      "GameHelpUtil.GetMD5HashFromFile(" + cut + ") == ''",
      "Util.GetFileText(" + script::QuoteLuaString(LuaDir() + "secret.txt") + ") == 'the secret'",
  });
}

TEST_F(ScriptApi, DatesOutsideTheCalendarAreLuaErrors) {
  Init("");
  ExpectAll({
      "not pcall(DateTime.FromWallMillis, math.mininteger)",
      "not pcall(DateTime.FromWallMillis, math.maxinteger)",
      "not pcall(DateTime.FromWallSeconds, math.maxinteger)",
      "not pcall(DateTime.FromWallSeconds, math.mininteger)",
      "(function() local d = DateTime.New() d.year = 2147483647 d.month = 2147483647 d.day = 2147483647 "
      "return not pcall(d.WallMillis, d) end)()",
      "(function() local d = DateTime.New() d.month = 13 return not pcall(d.WallMillis, d) end)()",
      "(function() local d = DateTime.New() d.year = 2023 d.month = 2 d.day = 29 return not pcall(d.WallMillis, d) end)()",
      "(function() local d = DateTime.New() d.year = 2024 d.month = 2 d.day = 29 return d:WallMillis() > 0 end)()",
      "DateTime.FromWallSeconds(253402300799).year == 9999",
      "not pcall(Util.GetTimeStamp, (function() local d = DateTime.New() d.hour = 24 return d end)())",
  });
  auto r = Run("return select(2, pcall(DateTime.FromWallMillis, math.mininteger))");
  EXPECT_NE(r.at(0).AsText().find("is outside the calendar"), std::string::npos) << r.at(0).AsText();
}

// A compiled chunk reaches the VM through none of the script paths that load modules.
TEST_F(ScriptApi, CompiledChunksNeverLoadThroughModulePaths) {
  Init("");
  const std::string file = LuaDir() + "mods/Compiled.lua";
  Script("mods/Compiled.lua", "");
  Run("local f = assert(io.open(" + script::QuoteLuaString(file) + ", 'wb')) " +
      "f:write(string.dump(function() return { New = function() return {} end } end)) f:close()");
  LogCapture log;
  EXPECT_FALSE(manager->LoadScript("mods.Compiled"));
  EXPECT_TRUE(Eval("LuaComponent.AddLuaComponent(GameObject.New('C'), 'mods.Compiled') == nil").AsBool());
  EXPECT_FALSE(manager->LoadOutsideFile(file));
  int refused = 0;
  for (const auto& e : log.errors()) refused += e.find("attempt to load a binary chunk") != std::string::npos;
  EXPECT_GE(refused, 3) << log.Joined();
}

}  // namespace
