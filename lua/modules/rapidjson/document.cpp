// rapidjson.Document: a parsed JSON document with JSON pointers.
#include "lua/modules/rapidjson/module.h"

namespace lua_rapidjson {

rj::Document* CheckDocument(lua_State* L, int idx) { return CheckCell<rj::Document>(L, idx, kDocumentMetaName); }

void RegisterType(lua_State* L, const char* meta, const luaL_Reg* methods, int first) {
  luaL_newmetatable(L, meta);
  for (int i = 0; i < kUpvalueCount; ++i) lua_pushvalue(L, first + i);
  luaL_setfuncs(L, methods, kUpvalueCount);
  lua_pushvalue(L, -1);
  lua_setfield(L, -2, "__index");
  lua_pop(L, 1);
}

// Parsing into a fresh document and swapping also frees the old contents, which a document's
// pool allocator would otherwise keep until the document goes away.
bool ParseDocument(Scratch& scratch, rj::Document& doc, const char* text, size_t length, size_t offsetBase,
                   Failure& failure) {
  return Guarded(failure, [&] {
    rj::Document fresh;
    Stop stop = Stop::kNone;
    size_t end = 0;
    auto parse = [&](const char* t, size_t, bool) {
      rj::StringStream is(t);
      rj::ParseResult result;
      auto generate = [&](rj::Document& target) {
        DocumentSink<rj::Document> sink(target, kMaxNesting);
        result = scratch.reader.Parse<kParseFlags>(is, sink);
        stop = sink.stop();
        return !result.IsError();
      };
      fresh.Populate(generate);
      end = is.Tell();
      return result;
    };
    const rj::ParseResult result = ParseWithNumberRescue(scratch, text, length, true, parse);
    if (result.IsError()) {
      SetParseFailure(failure, result.Code(), offsetBase + result.Offset(), stop, ErrorStyle::kDocument);
      return false;
    }
    if (end != length) {
      SetParseFailure(failure, rj::kParseErrorDocumentRootNotSingular, offsetBase + end, Stop::kNone,
                      ErrorStyle::kDocument);
      return false;
    }
    doc.Swap(fresh);
    return true;
  });
}

bool ConvertInto(lua_State* L, Scratch& scratch, int idx, rj::Document& target, Failure& failure) {
  idx = lua_absindex(L, idx);
  const int top = lua_gettop(L);
  WalkOptions options;
  options.maxDepth = kMaxNesting;
  WalkError error = WalkError::kNone;
  const char* badType = "";
  bool ok = Guarded(failure, [&] {
    auto generate = [&](rj::Document& d) {
      LuaWalker<rj::Document> walker(L, d, options, scratch.walk, scratch.keys);
      bool walked = walker.Walk(idx);
      error = walker.error();
      badType = walker.badType();
      return walked;
    };
    target.Populate(generate);
    if (error != WalkError::kNone) {
      SetWalkFailure(failure, error, badType, WalkPurpose::kConvert);
      return false;
    }
    return true;
  });
  lua_settop(L, top);
  return ok;
}

namespace {

// Pushes a document value as Lua values.
bool PushValue(lua_State* L, Scratch& scratch, const rj::Value& value, Failure& failure) {
  const int top = lua_gettop(L);
  bool ok = Guarded(failure, [&] {
    LuaBuilder builder(L, scratch.frames, kMaxDocumentDepth, lua_upvalueindex(kObjectMetaUpvalue),
                       lua_upvalueindex(kArrayMetaUpvalue));
    if (AcceptValue(value, builder, scratch.accept)) return true;
    SetParseFailure(failure, rj::kParseErrorTermination, 0, builder.stop(), ErrorStyle::kDocument);
    return false;
  });
  if (!ok) lua_settop(L, top);
  return ok;
}

const char* PointerErrorText(rj::PointerParseErrorCode code) {
  switch (code) {
    case rj::kPointerParseErrorTokenMustBeginWithSolidus:
      return "a token must begin with '/'";
    case rj::kPointerParseErrorInvalidEscape:
      return "invalid escape";
    case rj::kPointerParseErrorInvalidPercentEncoding:
      return "invalid percent encoding in URI fragment";
    case rj::kPointerParseErrorCharacterMustPercentEncode:
      return "a character must be percent-encoded in URI fragment";
    default:
      return "invalid JSON pointer";
  }
}

bool CheckPointer(const rj::Pointer& pointer, Failure& failure) {
  if (pointer.IsValid()) return true;
  failure.Set("invalid JSON pointer: %s at offset %zu", PointerErrorText(pointer.GetParseErrorCode()),
              pointer.GetParseErrorOffset());
  return false;
}

// The member named by a token, comparing the whole name: RapidJSON 1.1's pointers look names up
// as C strings, so a name with a NUL inside would find the member named by its first part.
const rj::Value* FindToken(const rj::Value& object, const rj::Pointer::Token& t) {
  const rj::Value::ConstMemberIterator m = object.FindMember(rj::Value(rj::StringRef(t.name, t.length)));
  return m == object.MemberEnd() ? nullptr : &m->value;
}

// Pointer::Get, comparing whole names.
const rj::Value* GetByPointer(const rj::Value& root, const rj::Pointer& pointer) {
  const rj::Value* v = &root;
  for (size_t i = 0; i < pointer.GetTokenCount(); ++i) {
    const rj::Pointer::Token& t = pointer.GetTokens()[i];
    if (v->IsObject()) {
      v = FindToken(*v, t);
      if (v == nullptr) return nullptr;
    } else if (v->IsArray() && t.index != rj::kPointerInvalidIndex && t.index < v->Size()) {
      v = &(*v)[t.index];
    } else {
      return nullptr;
    }
  }
  return v;
}

// Pointer::Set, comparing whole names: the value at the pointer, made with nulls, objects and
// arrays on the way as needed, is replaced by `value` (moved).
void SetByPointer(rj::Document& doc, const rj::Pointer& pointer, rj::Value& value) {
  rj::Document::AllocatorType& allocator = doc.GetAllocator();
  rj::Value* v = &doc;
  for (size_t i = 0; i < pointer.GetTokenCount(); ++i) {
    const rj::Pointer::Token& t = pointer.GetTokens()[i];
    if (v->IsArray() && t.length == 1 && t.name[0] == '-') {
      v->PushBack(rj::Value().Move(), allocator);
      v = &(*v)[v->Size() - 1];
      continue;
    }
    if (t.index == rj::kPointerInvalidIndex) {
      if (!v->IsObject()) v->SetObject();
    } else if (!v->IsArray() && !v->IsObject()) {
      v->SetArray();
    }
    if (v->IsArray()) {
      if (t.index >= v->Size()) {
        v->Reserve(t.index + 1, allocator);
        while (t.index >= v->Size()) v->PushBack(rj::Value().Move(), allocator);
      }
      v = &(*v)[t.index];
    } else {
      if (const rj::Value* member = FindToken(*v, t)) {
        v = const_cast<rj::Value*>(member);
      } else {
        v->AddMember(rj::Value(t.name, t.length, allocator).Move(), rj::Value().Move(), allocator);
        v = &(v->MemberEnd() - 1)->value;
      }
    }
  }
  *v = value.Move();
}

// Refuses what Pointer::Set would do unboundedly: more tokens than a document may nest, or an
// array index far past the end of its array (the gap is filled with nulls).
bool CheckPointerForSet(const rj::Pointer& pointer, const rj::Value& root, Failure& failure) {
  if (!CheckPointer(pointer, failure)) return false;
  if (pointer.GetTokenCount() > static_cast<size_t>(kMaxNesting)) {
    failure.Set("JSON pointer has more than %d tokens", kMaxNesting);
    return false;
  }
  const rj::Value* v = &root;
  bool exists = true;
  for (size_t i = 0; i < pointer.GetTokenCount(); ++i) {
    const rj::Pointer::Token& t = pointer.GetTokens()[i];
    const bool isIndex = t.index != rj::kPointerInvalidIndex;
    size_t size = 0;  // of the array the index goes into
    if (exists && v->IsArray() && t.length == 1 && t.name[0] == '-') {
      exists = false;
      continue;
    }
    if (exists && v->IsArray() && isIndex) {
      if (t.index < v->Size()) {
        v = &(*v)[t.index];
        continue;
      }
      size = v->Size();
      exists = false;
    } else if (exists && v->IsObject()) {
      if (const rj::Value* member = FindToken(*v, t)) {
        v = member;
        continue;
      }
      exists = false;
      continue;
    } else {
      exists = false;
    }
    if (isIndex && t.index - size > kMaxArrayPadding) {
      failure.Set("array index %zu is too far past the end of the array", static_cast<size_t>(t.index));
      return false;
    }
  }
  return true;
}

bool OptPretty(lua_State* L, int idx) {
  if (lua_isnoneornil(L, idx)) return false;
  luaL_checktype(L, idx, LUA_TTABLE);
  lua_getfield(L, idx, "pretty");
  bool pretty = lua_toboolean(L, -1) != 0;
  lua_pop(L, 1);
  return pretty;
}

// Writes the document into scratch.out.
bool Stringify(Scratch& scratch, const rj::Document& doc, bool pretty, Failure& failure) {
  return Guarded(failure, [&] {
    auto write = [&](auto& writer) {
      writer.Reset(scratch.out);
      BoundedWriter bounded(writer, scratch.out);
      if (AcceptValue(doc, bounded, scratch.accept)) return true;
      if (bounded.tooLong())
        SetTooLongFailure(failure);
      else
        failure.Set("error while encoding");
      return false;
    };
    return pretty ? write(scratch.pretty) : write(scratch.writer);
  });
}

int PushParseOutcome(lua_State* L, bool ok, const Failure& failure) {
  if (ok) {
    lua_pushboolean(L, 1);
    return 1;
  }
  lua_pushnil(L);
  lua_pushstring(L, failure.text);
  return 2;
}

constexpr const char* kUtf8Bom = "\xEF\xBB\xBF";

// ---------------------------------------------------------------------------------------
// Document methods

int DocumentParse(lua_State* L) {
  rj::Document* doc = CheckDocument(L, 1);
  size_t length = 0;
  const char* text = luaL_checklstring(L, 2, &length);
  Failure failure;
  bool ok = false;
  {
    ScratchLease scratch(L);
    ok = ParseDocument(*scratch, *doc, text, length, 0, failure);
  }
  return PushParseOutcome(L, ok, failure);
}

int DocumentParseFile(lua_State* L) {
  rj::Document* doc = CheckDocument(L, 1);
  const char* path = CheckPath(L, 2);
  Failure failure;
  bool ok = false;
  {
    ScratchLease scratch(L);
    std::string& text = scratch->text;
    ok = Guarded(failure, [&] { return ReadWholeFile(path, text, failure) == FileRead::kOk; });
    if (ok) {
      const size_t bom = text.compare(0, 3, kUtf8Bom) == 0 ? 3 : 0;
      ok = ParseDocument(*scratch, *doc, text.c_str() + bom, text.size() - bom, bom, failure);
    }
  }
  return PushParseOutcome(L, ok, failure);
}

int DocumentGet(lua_State* L) {
  rj::Document* doc = CheckDocument(L, 1);
  size_t length = 0;
  const char* source = luaL_checklstring(L, 2, &length);
  const bool hasDefault = lua_gettop(L) >= 3;
  Failure pointerFailure;
  const rj::Value* found = nullptr;
  const bool valid = Guarded(pointerFailure, [&] {
    rj::Pointer pointer(source, length);
    if (!CheckPointer(pointer, pointerFailure)) return false;
    found = GetByPointer(*doc, pointer);
    return true;
  });
  if (!valid) return luaL_argerror(L, 2, pointerFailure.text);
  if (found == nullptr) {
    if (hasDefault)
      lua_pushvalue(L, 3);
    else
      lua_pushnil(L);
    return 1;
  }
  Failure failure;
  bool pushed = false;
  {
    ScratchLease scratch(L);
    pushed = PushValue(L, *scratch, *found, failure);
  }
  if (!pushed) return luaL_error(L, "%s", failure.text);
  return 1;
}

int DocumentSet(lua_State* L) {
  rj::Document* doc = CheckDocument(L, 1);
  size_t length = 0;
  const char* source = luaL_checklstring(L, 2, &length);
  Failure pointerFailure;
  const bool valid = Guarded(pointerFailure, [&] {
    rj::Pointer pointer(source, length);
    return CheckPointerForSet(pointer, *doc, pointerFailure);
  });
  if (!valid) return luaL_argerror(L, 2, pointerFailure.text);
  Failure failure;
  bool ok = false;
  {
    ScratchLease scratch(L);
    ok = Guarded(failure, [&] {
      // Built with the document's own allocator, so the value can be moved into place.
      rj::Document value(&doc->GetAllocator());
      if (!ConvertInto(L, *scratch, 3, value, failure)) return false;
      rj::Pointer pointer(source, length);
      SetByPointer(*doc, pointer, value);
      return true;
    });
  }
  if (!ok) return luaL_error(L, "%s", failure.text);
  return 0;
}

int DocumentStringify(lua_State* L) {
  rj::Document* doc = CheckDocument(L, 1);
  const bool pretty = OptPretty(L, 2);
  Failure failure;
  bool ok = false;
  {
    ScratchLease scratch(L);
    ok = Stringify(*scratch, *doc, pretty, failure);
    if (ok) lua_pushlstring(L, scratch->out.GetString(), scratch->out.GetSize());
  }
  if (!ok) return luaL_error(L, "%s", failure.text);
  return 1;
}

int DocumentSave(lua_State* L) {
  rj::Document* doc = CheckDocument(L, 1);
  const char* path = CheckPath(L, 2);
  const bool pretty = OptPretty(L, 3);
  Failure failure;
  bool encoded = false;
  bool written = false;
  {
    ScratchLease scratch(L);
    encoded = Stringify(*scratch, *doc, pretty, failure);
    if (encoded) written = WriteWholeFile(path, scratch->out.GetString(), scratch->out.GetSize(), failure);
  }
  if (!encoded) return luaL_error(L, "%s", failure.text);
  if (!written) {
    lua_pushboolean(L, 0);
    lua_pushstring(L, failure.text);
    return 2;
  }
  lua_pushboolean(L, 1);
  return 1;
}

int DocumentGc(lua_State* L) {
  CollectCell<rj::Document>(L, kDocumentMetaName);
  return 0;
}

int DocumentToString(lua_State* L) {
  auto* cell = static_cast<Cell<rj::Document>*>(luaL_checkudata(L, 1, kDocumentMetaName));
  if (cell->alive)
    lua_pushfstring(L, "%s (%p)", kDocumentMetaName, static_cast<void*>(cell));
  else
    lua_pushfstring(L, "%s (closed)", kDocumentMetaName);
  return 1;
}

const luaL_Reg kDocumentMethods[] = {
    {"parse", DocumentParse},
    {"parseFile", DocumentParseFile},
    {"get", DocumentGet},
    {"set", DocumentSet},
    {"stringify", DocumentStringify},
    {"save", DocumentSave},
    {"__gc", DocumentGc},
    {"__tostring", DocumentToString},
    {nullptr, nullptr},
};

}  // namespace

void RegisterDocumentTypes(lua_State* L, int first) {
  RegisterType(L, kDocumentMetaName, kDocumentMethods, first);
  RegisterSchemaTypes(L, first);
}

// Document([text | table]): a document, empty, parsed from text (a parse error leaves it
// empty) or converted from a Lua value.
int NewDocument(lua_State* L) {
  const int type = lua_type(L, 1);
  if (type != LUA_TNONE && type != LUA_TSTRING && type != LUA_TTABLE)
    return luaL_typeerror(L, 1, "none, string or table");
  rj::Document* doc = PushCell<rj::Document>(L, kDocumentMetaName, 0);
  const int result = lua_gettop(L);
  Failure failure;
  bool ok = true;
  {
    ScratchLease scratch(L);
    if (type == LUA_TSTRING) {
      size_t length = 0;
      const char* text = lua_tolstring(L, 1, &length);
      Failure ignored;
      ParseDocument(*scratch, *doc, text, length, 0, ignored);
    } else if (type == LUA_TTABLE) {
      ok = ConvertInto(L, *scratch, 1, *doc, failure);
    }
  }
  if (!ok) return luaL_error(L, "%s", failure.text);
  lua_pushvalue(L, result);
  return 1;
}

}  // namespace lua_rapidjson
