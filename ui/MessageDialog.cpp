#include "ui/MessageDialog.h"

#include <rapidjson/document.h>

#include <cmath>
#include <exception>

#include "core/GameEvent.h"
#include "core/PemvoSDKConfig.h"
#include "device/Util.h"
#include "engine/log.h"
#include "engine/time.h"
#include "resources/ResouseManager.h"
#include "ui/CSUIManager.h"
#include "ui/Multiple.h"

namespace ui {
namespace {

// The text of a key, or of `fallback` when the key is empty or has no text.
std::string TextOr(const std::string& key, const char* fallback) {
  std::string t = key.empty() ? std::string() : Multiple::GetTextByKey(key);
  return t.empty() ? Multiple::GetTextByKey(fallback) : t;
}

void SetText(const std::shared_ptr<eng::ui::Text>& t, std::string s) {
  if (t && t->IsAlive()) t->SetText(std::move(s));
}

void Show(const std::shared_ptr<eng::ui::Button>& b, bool on) {
  if (b && b->IsAlive() && b->gameObject()) b->gameObject()->SetActive(on);
}

// "{0}", "{1}"... replaced by the arguments, "{{" and "}}" by single braces; anything else stays.
std::string FormatText(const std::string& format, const std::vector<std::string>& args) {
  std::string out;
  for (size_t i = 0; i < format.size(); ++i) {
    const char c = format[i];
    if (c == '{' && i + 1 < format.size() && format[i + 1] == '{') {
      out += '{';
      ++i;
    } else if (c == '}' && i + 1 < format.size() && format[i + 1] == '}') {
      out += '}';
      ++i;
    } else if (c == '{') {
      const size_t close = format.find('}', i);
      size_t n = 0;
      bool digits = close != std::string::npos && close > i + 1;
      for (size_t k = i + 1; digits && k < close; ++k) {
        if (format[k] < '0' || format[k] > '9' || k - i > 3) digits = false;
        else n = n * 10 + static_cast<size_t>(format[k] - '0');
      }
      if (digits && n < args.size()) {
        out += args[n];
        i = close;
      } else {
        out += c;
      }
    } else {
      out += c;
    }
  }
  return out;
}

// The text at obj[a][b]... when every level exists (numbers as their text), else empty.
std::string TextAt(const rapidjson::Value& root, std::initializer_list<const char*> path) {
  const rapidjson::Value* v = &root;
  for (const char* key : path) {
    if (!v->IsObject()) return {};
    auto it = v->FindMember(key);
    if (it == v->MemberEnd()) return {};
    v = &it->value;
  }
  if (v->IsString()) return std::string(v->GetString(), v->GetStringLength());
  if (v->IsInt64()) return std::to_string(v->GetInt64());
  if (v->IsUint64()) return std::to_string(v->GetUint64());
  if (v->IsDouble()) {
    const double d = v->GetDouble();
    if (d == std::floor(d) && std::fabs(d) < 1e15) return std::to_string(static_cast<int64_t>(d));
    return std::to_string(d);
  }
  if (v->IsBool()) return v->GetBool() ? "True" : "False";
  return {};
}

int64_t WholeSecondsSinceStart() { return static_cast<int64_t>(std::floor(eng::Time::realtimeSinceStartup())); }

}  // namespace

// ---- MessageDialog ----

MessageDialog::MessageDialog() { SetFrameCallbacks(0); }

void MessageDialog::Start() {
  if (auto ui = CSUIManager::Instance()) ui->SetUIToMessageMask(gameObjectPtr(), 0.5f, nullptr);
}

void MessageDialog::Call(const std::function<void()>& cb, const char* what) {
  if (!cb) return;
  try {
    cb();
  } catch (const std::exception& e) {
    eng::Log::Error(std::string("MessageDialog.") + what + ": the callback failed: " + e.what());
  }
}

void MessageDialog::RunAndClose(const std::function<void()>& cb, const char* what) {
  auto keep = gameObjectPtr();  // the callback may close screens; this object goes after it either way
  Call(cb, what);
  if (keep) eng::Object::DestroyImmediate(keep);
}

void MessageDialog::InitDialog(MsgData d) {
  data = std::move(d);
  std::weak_ptr<MessageDialog> self = std::static_pointer_cast<MessageDialog>(shared_from_this());
  auto wire = [&](const std::shared_ptr<eng::ui::Button>& b, void (MessageDialog::*click)()) {
    if (!b || !b->IsAlive()) return;
    b->onClick.RemoveListener(this);
    b->onClick.AddListener(
        [self, click] {
          if (auto me = self.lock(); me && me->IsAlive()) ((*me).*click)();
        },
        this);
  };
  if (data.MsgType == 1) {
    Show(btn_confire, false);
    Show(btn_cancle, false);
    Show(btn_ok, true);
    wire(btn_ok, &MessageDialog::OKBtnClick);
    SetText(text_msg, data.msgKey);
    SetText(text_ok, TextOr(data.OkKey, "confirm"));
  } else {
    Show(btn_ok, false);
    Show(btn_confire, true);
    Show(btn_cancle, true);
    wire(btn_confire, &MessageDialog::ConfireBtnClick);
    wire(btn_cancle, &MessageDialog::CancleBtnClick);
    SetText(text_msg, data.msgKey);
    SetText(text_confire, TextOr(data.ConfireKey, "confirm"));
    SetText(text_cancle, TextOr(data.CancleKey, "Cancel"));
  }
  SetText(text_title, TextOr(data.titleKey, "notice"));
}

void MessageDialog::OKBtnClick() { RunAndClose(data.action, "OKBtnClick"); }
void MessageDialog::ConfireBtnClick() { RunAndClose(data.action, "ConfireBtnClick"); }
void MessageDialog::CancleBtnClick() { RunAndClose(data.cancleAction, "CancleBtnClick"); }

// ---- WeiHuDialog ----

WeiHuDialog::WeiHuDialog() { SetFrameCallbacks(eng::kCallUpdate); }

void WeiHuDialog::Awake() {
  app::PemvoSDKConfig::WeihuOpenDialogTime = static_cast<float>(eng::Time::realtimeSinceStartup());
}

std::string WeiHuDialog::MessageFor(const AppConfiguration& c, const GameMaintenance& m) {
  rapidjson::Document doc;
  doc.Parse<rapidjson::kParseIterativeFlag>(c.rawJson.data(), c.rawJson.size());
  std::string count, format;
  if (!doc.HasParseError()) {
    count = TextAt(doc, {"Update", "maintainItemNum"});
    format = TextAt(doc, {"Messages", "content", "maintain"});
  }
  if (format.empty()) return Multiple::GetTextByKey("weihu_defult");
  if (m.start && m.end) return FormatText(format, {m.start->text, m.end->text, count});
  return {};
}

void WeiHuDialog::Refresh(const AppConfiguration& c, int64_t serverTime) {
  conf = c;
  time = serverTime;
  mt = c.gameMaintenance;
  if (mt.state == "1") {
    const int64_t end = mt.end ? mt.end->timestamp : 0;
    if (!mt.start || (time >= mt.start->timestamp && mt.end && time < end)) {
      totalSeconds = end - time;
      runTimeMark = WholeSecondsSinceStart();
      isWeiHu = true;
      UpdateText();
      return;
    }
  }
  isWeiHu = false;
  if (auto ui = CSUIManager::Instance()) ui->CloseWeiHu();
  app::GameEvent::SendEvent(app::GameEventType::Weihu_finish);
}

void WeiHuDialog::Update() {
  if (isWeiHu) UpdateText();
}

void WeiHuDialog::UpdateText() {
  const std::string body = MessageFor(conf, mt);
  std::string left = device::Util::GetCDTimeSeconds(totalSeconds + runTimeMark - WholeSecondsSinceStart());
  if (left.find("-1") != std::string::npos) {
    isWeiHu = false;
    const auto& h = CSUIManager::hooks();
    if (h.loadConfig) h.loadConfig();
    else eng::Log::Warning("WeiHuDialog: no publisher SDK to load the configuration again");
    left = "--";
  }
  SetText(text_cdTime, FormatText("Maintenance countdown: <color=green>{0}</color>", {left}));
  SetText(text_msg, body);
}

void WeiHuDialog::ConfireBtnClick() { Call(data.action, "ConfireBtnClick"); }
void WeiHuDialog::CancleBtnClick() { Call(data.cancleAction, "CancleBtnClick"); }

// ---- SysPrompt ----

SysPrompt::SysPrompt() { SetFrameCallbacks(eng::kCallUpdate); }

void SysPrompt::Start() { sysObj = gameObjectPtr(); }

void SysPrompt::Update() {
  destroyCounter += static_cast<float>(eng::Time::deltaTime());
  if (destroyCounter > kShowSeconds) eng::Object::DestroyImmediate(gameObjectPtr());
}

void SysPrompt::OnDestroy() {
  if (auto on = sysObj.lock(); on && on.get() == gameObject()) sysObj.reset();
}

void SysPrompt::ShowSysPrompt(const std::string& message) {
  auto obj = sysObj.lock();
  if (eng::IsNull(obj)) obj = script::ResouseManager::LoadSceneObject("Prefab/SysPrompt", "");
  if (!obj) return;
  auto prompt = obj->GetComponent<SysPrompt>();
  if (!prompt) {
    // Not a prompt: nothing of it is left on screen.
    eng::Log::Warning("SysPrompt: the template Prefab/SysPrompt has no SysPrompt component");
    eng::Object::DestroyImmediate(obj);
    return;
  }
  if (auto ui = CSUIManager::Instance(); ui && ui->UI_RootUp) {
    eng::Transform& t = obj->transform();
    t.SetParent(ui->UI_RootUp.get(), false);
    t.SetLocalPosition({0, 0, 0});
    t.SetLocalRotation(eng::Quaternion::identity());
    t.SetLocalScale({1, 1, 1});
  }
  SetText(prompt->text, message);
  prompt->destroyCounter = 0;
}

void SysPrompt::HideSysPrompt() {
  if (auto obj = sysObj.lock(); !eng::IsNull(obj)) eng::Object::DestroyImmediate(obj);
  sysObj.reset();
}

}  // namespace ui
