#include "attribution/PendingSendTask.h"

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <charconv>
#include <cmath>
#include <map>
#include <optional>
#include <stdexcept>

#include "attribution/DateTimeHelper.h"
#include "attribution/UniformLogger.h"
#include "engine/json_reader.h"
#include "engine/settings_store.h"

namespace attribution {
namespace {

constexpr const char* kTag = "PendingSendTask";
using Json = rapidjson::Value;
using Alloc = rapidjson::Document::AllocatorType;

std::string JsonText(const Json& v) {
  rapidjson::StringBuffer buffer;
  rapidjson::Writer<rapidjson::StringBuffer> w(buffer);
  v.Accept(w);
  return {buffer.GetString(), buffer.GetSize()};
}

Json ToJson(const ADValue& v, const std::string& key, Alloc& a, int depth);

Json ToJson(const Dictionary& d, Alloc& a, int depth) {
  Json object(rapidjson::kObjectType);
  for (const auto& [key, value] : d) {
    const auto t = value.type();
    if ((t == ADValue::Type::Float && !std::isfinite(*value.Get<float>())) ||
        (t == ADValue::Type::Double && !std::isfinite(*value.Get<double>()))) {
      UniformLogger::Error(kTag, "Store: parameter '" + key + "' is " + value.ToText() + ", which JSON cannot hold; left out");
      continue;
    }
    object.AddMember(Json(key.c_str(), static_cast<rapidjson::SizeType>(key.size()), a), ToJson(value, key, a, depth), a);
  }
  return object;
}

Json ToJson(const ADValue& v, const std::string& key, Alloc& a, int depth) {
  switch (v.type()) {
    case ADValue::Type::None: return Json(rapidjson::kNullType);
    case ADValue::Type::Bool: return Json(*v.Get<bool>());
    case ADValue::Type::Int32: return Json(*v.Get<int32_t>());
    case ADValue::Type::Int64: return Json(static_cast<int64_t>(*v.Get<int64_t>()));
    case ADValue::Type::Float: return Json(static_cast<double>(*v.Get<float>()));
    case ADValue::Type::Double: return Json(*v.Get<double>());
    case ADValue::Type::Text: return Json(v.Text()->c_str(), static_cast<rapidjson::SizeType>(v.Text()->size()), a);
    case ADValue::Type::Dictionary:
      if (depth < 16 && v.Dict()) return ToJson(*v.Dict(), a, depth + 1);
      UniformLogger::Error(kTag, "Store: parameter '" + key + "' nests too deep; stored as null");
      return Json(rapidjson::kNullType);
  }
  return Json(rapidjson::kNullType);
}

ADValue FromJson(const Json& v, int depth) {
  if (v.IsString()) return ADValue(std::string(v.GetString(), v.GetStringLength()));
  if (v.IsBool()) return ADValue(v.GetBool());
  if (v.IsInt64()) return ADValue(static_cast<int64_t>(v.GetInt64()));
  if (v.IsNumber()) return ADValue(v.GetDouble());
  if (v.IsObject() && depth < 16) {
    auto d = std::make_shared<Dictionary>();
    for (auto m = v.MemberBegin(); m != v.MemberEnd(); ++m)
      d->Set(std::string(m->name.GetString(), m->name.GetStringLength()), FromJson(m->value, depth + 1));
    return ADValue(std::move(d));
  }
  if (v.IsArray() || v.IsObject()) return ADValue(JsonText(v));
  return ADValue();
}

// Reads the stored list. Absent: false with `why`. Present but not an array: false, and the text
// is moved aside (in the same transaction as whatever the caller writes next).
bool ReadList(rapidjson::Document& doc, std::string& why, bool& setAside) {
  setAside = false;
  auto& profile = PendingSendTask::profile;
  if (!profile.HasKey(PendingSendTask::kKey)) {
    why = "no pending tasks are stored";
    return false;
  }
  const std::string text = profile.ReadString(PendingSendTask::kKey);
  if (!eng::ReadJson(text, doc, why)) {
    setAside = true;
    return false;
  }
  if (!doc.IsArray()) {
    why = "the stored value is not a JSON array";
    setAside = true;
    return false;
  }
  return true;
}

// Moves the stored text to the first free "pending_tasks.bad[.N]" key (not saved here).
void SetAside() {
  auto& profile = PendingSendTask::profile;
  std::string target = PendingSendTask::kBadKey;
  for (int n = 1; n < 100 && profile.HasKey(target); ++n) target = std::string(PendingSendTask::kBadKey) + "." + std::to_string(n);
  const std::string text = profile.ReadString(PendingSendTask::kKey);
  eng::PlayerPrefs::SetString(target, text);
  UniformLogger::Error(kTag, "the unreadable pending-task list (" + std::to_string(text.size()) +
                                 " bytes) is kept under '" + target + "'");
}

// Time stamps in order: as numbers when both are numbers, else as texts.
bool StampLess(const std::string& a, const std::string& b) {
  int64_t x = 0, y = 0;
  const bool nx = std::from_chars(a.data(), a.data() + a.size(), x).ptr == a.data() + a.size() && !a.empty();
  const bool ny = std::from_chars(b.data(), b.data() + b.size(), y).ptr == b.data() + b.size() && !b.empty();
  if (nx && ny) return x < y;
  if (nx != ny) return nx;  // numbers first
  return a < b;
}

}  // namespace

void PendingSendTask::Store(const std::string& eventName, const DictionaryPtr& paramsData) {
  rapidjson::Document doc;
  std::string why;
  bool setAside = false;
  if (!ReadList(doc, why, setAside)) {
    UniformLogger::Exception(kTag, "read pending task fail", std::runtime_error(why));
    if (setAside) SetAside();
    doc.SetArray();
  }
  Alloc& a = doc.GetAllocator();
  Json value = paramsData ? ToJson(*paramsData, a, 0) : Json(rapidjson::kObjectType);
  UniformLogger::Info(kTag, "Store paramsData:" + JsonText(value));
  Json task(rapidjson::kObjectType);
  task.AddMember("name", Json(eventName.c_str(), static_cast<rapidjson::SizeType>(eventName.size()), a), a);
  task.AddMember("timestamp", Json(static_cast<int64_t>(DateTimeHelper::GetNowTimeStamp())), a);
  task.AddMember("value", value, a);
  UniformLogger::Info(kTag, "Store task:" + JsonText(task));
  doc.PushBack(task, a);
  const std::string list = JsonText(doc);
  UniformLogger::Info(kTag, "Store taskArray:" + list);
  profile.WriteString(kKey, list);  // one value, one commit (with the set-aside text, if any)
}

std::vector<PendingTask> PendingSendTask::Restore() {
  rapidjson::Document doc;
  std::string why;
  bool setAside = false;
  if (!ReadList(doc, why, setAside)) {
    UniformLogger::Exception(kTag, "Restore read pending task fail", std::runtime_error(why));
    if (setAside) {
      SetAside();
      profile.Delete(kKey);
      profile.Save();
    }
    return {};
  }
  UniformLogger::Info(kTag, "Restore taskArray:" + JsonText(doc));
  std::map<std::string, PendingTask, bool (*)(const std::string&, const std::string&)> entries(&StampLess);
  bool skipped = false;
  rapidjson::SizeType index = 0;
  for (const auto& element : doc.GetArray()) {
    const rapidjson::SizeType at = index++;
    const Json* name = element.IsObject() && element.HasMember("name") ? &element["name"] : nullptr;
    const Json* value = element.IsObject() && element.HasMember("value") ? &element["value"] : nullptr;
    const Json* stamp = element.IsObject() && element.HasMember("timestamp") ? &element["timestamp"] : nullptr;
    // The time stamp is an integer; a text of decimal digits (as an earlier writer may have left
    // it) is taken as well.
    auto stampText = [](const Json& s) -> std::optional<std::string> {
      if (s.IsInt64()) return std::to_string(s.GetInt64());
      if (!s.IsString() || s.GetStringLength() == 0) return std::nullopt;
      const std::string t(s.GetString(), s.GetStringLength());
      int64_t v = 0;
      const auto r = std::from_chars(t.data(), t.data() + t.size(), v);
      if (r.ec != std::errc() || r.ptr != t.data() + t.size()) return std::nullopt;
      return t;
    };
    const std::optional<std::string> stampValue = stamp ? stampText(*stamp) : std::nullopt;
    if (!name || !name->IsString() || !value || !value->IsObject() || !stampValue) {
      UniformLogger::Error(kTag, "Restore: element " + std::to_string(at) +
                                     " is not a task (a \"name\" text, a \"timestamp\" integer and a \"value\" "
                                     "object); skipped: " + JsonText(element).substr(0, 200));
      skipped = true;
      continue;
    }
    PendingTask task;
    task.name.assign(name->GetString(), name->GetStringLength());
    UniformLogger::Info(kTag, "Restore eventName:" + task.name);
    task.params = std::make_shared<Dictionary>();
    for (auto m = value->MemberBegin(); m != value->MemberEnd(); ++m) {
      std::string key(m->name.GetString(), m->name.GetStringLength());
      UniformLogger::Info(kTag, "Restore paramsPropertie.Name:" + key);
      UniformLogger::Info(kTag, "Restore paramsPropertie.Value:" + JsonText(m->value));
      task.params->Set(key, FromJson(m->value, 0));
    }
    task.timeStamp = *stampValue;
    UniformLogger::Info(kTag, "Restore timeStamp:" + task.timeStamp);
    entries.insert_or_assign(task.timeStamp, std::move(task));
  }
  if (skipped) SetAside();
  profile.Delete(kKey);
  std::vector<PendingTask> out;
  for (auto& [stampText, task] : entries) {
    UniformLogger::Info(kTag, "Key:" + stampText + " ");
    out.push_back(std::move(task));
  }
  return out;
}

}  // namespace attribution
