// JSON conversion of GameList, GameItem and FileDetail (one file: the three share the readers).
#include "content/GameList.h"

#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include "content/ContentJson.h"

namespace content {
namespace {

using Writer = rapidjson::Writer<rapidjson::StringBuffer>;

void SetError(std::string* error, std::string text) {
  if (error) *error = std::move(text);
}

// Where a field was read, for error messages; the text is built only when one is given.
struct Where {
  const char* root;     // "gameitem", "game item", "file detail"
  int item = -1;        // index in "gameitem" (-1: not in the list)
  int file = -1;        // index in "file" (-1: not a file detail of an item)
  std::string Text() const {
    std::string s = root;
    if (item >= 0) s.append("[").append(std::to_string(item)).append("]");
    if (file >= 0) s.append(".file[").append(std::to_string(file)).append("]");
    return s;
  }
};

bool ReadInt(const rapidjson::Value& obj, const char* key, int32_t& out, const Where& where, std::string* error) {
  auto it = obj.FindMember(key);
  if (it == obj.MemberEnd() || it->value.IsNull()) return true;
  if (!it->value.IsInt()) {
    SetError(error, where.Text() + ": \"" + key + "\" is not a 32-bit integer");
    return false;
  }
  out = it->value.GetInt();
  return true;
}

bool ReadText(const rapidjson::Value& obj, const char* key, std::string& out, const Where& where, std::string* error) {
  auto it = obj.FindMember(key);
  if (it == obj.MemberEnd() || it->value.IsNull()) return true;
  if (!it->value.IsString()) {
    SetError(error, where.Text() + ": \"" + key + "\" is not a text");
    return false;
  }
  out.assign(it->value.GetString(), it->value.GetStringLength());
  return true;
}

FileDetailPtr ReadDetail(const rapidjson::Value& v, const Where& where, std::string* error) {
  if (!v.IsObject()) {
    SetError(error, where.Text() + " is not an object");
    return nullptr;
  }
  auto d = std::make_shared<FileDetail>();
  if (!ReadText(v, "name", d->name, where, error) || !ReadInt(v, "lua", d->lua, where, error)) return nullptr;
  return d;
}

GameItemPtr ReadItem(const rapidjson::Value& v, const Where& where, std::string* error) {
  if (!v.IsObject()) {
    SetError(error, where.Text() + " is not an object");
    return nullptr;
  }
  auto item = std::make_shared<GameItem>();
  if (!ReadInt(v, "id", item->id, where, error) || !ReadText(v, "loadscene", item->loadscene, where, error) ||
      !ReadText(v, "luapackage", item->luapackage, where, error))
    return nullptr;
  auto it = v.FindMember("file");
  if (it != v.MemberEnd() && !it->value.IsNull()) {
    if (!it->value.IsArray()) {
      SetError(error, where.Text() + ": \"file\" is not an array");
      return nullptr;
    }
    item->file.reserve(it->value.Size());
    Where at = where;
    at.file = 0;
    for (auto& f : it->value.GetArray()) {
      auto d = ReadDetail(f, at, error);
      if (!d) return nullptr;
      item->file.push_back(std::move(d));
      ++at.file;
    }
  }
  return item;
}

GameListPtr ReadList(const rapidjson::Value& v, std::string* error) {
  if (!v.IsObject()) {
    SetError(error, "gamelist is not a JSON object");
    return nullptr;
  }
  auto list = std::make_shared<GameList>();
  auto it = v.FindMember("gameitem");
  if (it != v.MemberEnd() && !it->value.IsNull()) {
    if (!it->value.IsArray()) {
      SetError(error, "gamelist: \"gameitem\" is not an array");
      return nullptr;
    }
    list->gameitem.reserve(it->value.Size());
    Where at{"gameitem", 0};
    for (auto& g : it->value.GetArray()) {
      auto item = ReadItem(g, at, error);
      if (!item) return nullptr;
      list->gameitem.push_back(std::move(item));
      ++at.item;
    }
  }
  return list;
}

void WriteDetail(Writer& w, const FileDetail& d) {
  w.StartObject();
  w.Key("name");
  w.String(d.name.c_str(), static_cast<rapidjson::SizeType>(d.name.size()));
  w.Key("lua");
  w.Int(d.lua);
  w.EndObject();
}

void WriteItem(Writer& w, const GameItem& g) {
  w.StartObject();
  w.Key("id");
  w.Int(g.id);
  w.Key("loadscene");
  w.String(g.loadscene.c_str(), static_cast<rapidjson::SizeType>(g.loadscene.size()));
  w.Key("luapackage");
  w.String(g.luapackage.c_str(), static_cast<rapidjson::SizeType>(g.luapackage.size()));
  w.Key("file");
  w.StartArray();
  for (auto& d : g.file)
    if (d) WriteDetail(w, *d);
  w.EndArray();
  w.EndObject();
}

}  // namespace

// ---- FileDetail ----

std::string FileDetail::ToString() const {
  rapidjson::StringBuffer sb;
  Writer w(sb);
  WriteDetail(w, *this);
  return sb.GetString();
}

std::shared_ptr<FileDetail> FileDetail::ToObject(std::string_view jsonStr, std::string* error) {
  rapidjson::Document doc;
  if (!ParseOutsideJson(jsonStr, doc, error)) return nullptr;
  return ReadDetail(doc, Where{"file detail"}, error);
}

// ---- GameItem ----

FileDetailPtr GameItem::GetFileInfo(std::string_view fileName) const {
  for (auto& d : file)
    if (d && d->name == fileName) return d;
  return nullptr;
}

std::string GameItem::ToString() const {
  rapidjson::StringBuffer sb;
  Writer w(sb);
  WriteItem(w, *this);
  return sb.GetString();
}

std::shared_ptr<GameItem> GameItem::ToObject(std::string_view jsonStr, std::string* error) {
  rapidjson::Document doc;
  if (!ParseOutsideJson(jsonStr, doc, error)) return nullptr;
  return ReadItem(doc, Where{"game item"}, error);
}

// ---- GameList ----

GameItemPtr GameList::GetGameItem(int32_t pkID) const {
  for (auto& g : gameitem)
    if (g && g->id == pkID) return g;
  return nullptr;
}

std::string GameList::ToString() const {
  rapidjson::StringBuffer sb;
  Writer w(sb);
  w.StartObject();
  w.Key("gameitem");
  w.StartArray();
  for (auto& g : gameitem)
    if (g) WriteItem(w, *g);
  w.EndArray();
  w.EndObject();
  return sb.GetString();
}

std::shared_ptr<GameList> GameList::ToObject(std::string_view jsonStr, std::string* error) {
  rapidjson::Document doc;
  if (!ParseOutsideJson(jsonStr, doc, error)) return nullptr;
  return ReadList(doc, error);
}

}  // namespace content
