#include "lua/modules/pb/pb_types.h"

#include <google/protobuf/descriptor.h>
#include <google/protobuf/descriptor.pb.h>
#include <google/protobuf/stubs/logging.h>

#include <algorithm>
#include <new>

namespace luapb {

namespace {

struct TypeInfo {
  const char* name;
  char fmt;
  int wire;
};

// Indexed by FieldType.
constexpr TypeInfo kTypes[kTypeCount] = {
    {nullptr, 0, kWireCount},          // none
    {"double", 'F', kWire64Bit},       // 1
    {"float", 'f', kWire32Bit},        // 2
    {"int64", 'I', kWireVarint},       // 3
    {"uint64", 'U', kWireVarint},      // 4
    {"int32", 'i', kWireVarint},       // 5
    {"fixed64", 'X', kWire64Bit},      // 6
    {"fixed32", 'x', kWire32Bit},      // 7
    {"bool", 'b', kWireVarint},        // 8
    {"string", 't', kWireBytes},       // 9
    {"group", 'g', kWireGroupStart},   // 10
    {"message", 'S', kWireBytes},      // 11
    {"bytes", 's', kWireBytes},        // 12
    {"uint32", 'u', kWireVarint},      // 13
    {"enum", 'v', kWireVarint},        // 14
    {"sfixed32", 'y', kWire32Bit},     // 15
    {"sfixed64", 'Y', kWire64Bit},     // 16
    {"sint32", 'j', kWireVarint},      // 17
    {"sint64", 'J', kWireVarint},      // 18
};

constexpr const char* kWireNames[kWireCount] = {"varint", "64bit", "bytes",
                                                "gstart", "gend",  "32bit"};
constexpr char kWireFmt[kWireCount] = {'v', 'q', 's', '!', '!', 'd'};

Field kTombstoneField;
Field* const kTombstone = &kTombstoneField;

}  // namespace

const char* TypeName(int type, const char* fallback) {
  if (type <= kTypeNone || type >= kTypeCount) return fallback;
  return kTypes[type].name;
}

const char* WireTypeName(int wire, const char* fallback) {
  if (wire < 0 || wire >= kWireCount) return fallback;
  return kWireNames[wire];
}

int WireTypeOf(int type) {
  if (type <= kTypeNone || type >= kTypeCount) return kWireCount;
  return kTypes[type].wire;
}

int TypeByName(std::string_view name) {
  for (int i = 1; i < kTypeCount; ++i)
    if (name == kTypes[i].name) return i;
  return -1;
}

int WireTypeByName(std::string_view name) {
  for (int i = 0; i < kWireCount; ++i)
    if (name == kWireNames[i]) return i;
  return -1;
}

char TypeFormatChar(int type) {
  if (type <= kTypeNone || type >= kTypeCount) return 0;
  return kTypes[type].fmt;
}

int TypeByFormatChar(char c) {
  for (int i = 1; i < kTypeCount; ++i)
    if (kTypes[i].fmt == c) return i;
  return -1;
}

char WireFormatChar(int wire) { return wire >= 0 && wire < kWireCount ? kWireFmt[wire] : 0; }

// ---- NameIndex ----

uint32_t NameIndex::Hash(std::string_view s) {
  uint32_t h = 2166136261u;
  for (unsigned char c : s) h = (h ^ c) * 16777619u;
  return h | 1u;  // never 0
}

Field* NameIndex::Find(std::string_view name) const {
  if (slots_.empty()) return nullptr;
  uint32_t h = Hash(name);
  size_t mask = slots_.size() - 1;
  for (size_t i = h & mask;; i = (i + 1) & mask) {
    const Slot& s = slots_[i];
    if (s.field == nullptr) return nullptr;
    if (s.hash == h && s.field != kTombstone && s.field->name == name) return s.field;
  }
}

void NameIndex::Grow() {
  size_t n = slots_.empty() ? 8 : slots_.size();
  while ((count_ + 1) * 2 > n) n *= 2;
  std::vector<Slot> old;
  old.swap(slots_);
  slots_.assign(n, Slot{});
  used_ = 0;
  size_t mask = n - 1;
  for (const Slot& s : old) {
    if (s.field == nullptr || s.field == kTombstone) continue;
    size_t i = s.hash & mask;
    while (slots_[i].field != nullptr) i = (i + 1) & mask;
    slots_[i] = s;
    ++used_;
  }
}

void NameIndex::Insert(Field* f) {
  if ((used_ + 1) * 2 > slots_.size()) Grow();
  uint32_t h = Hash(f->name);
  size_t mask = slots_.size() - 1;
  size_t i = h & mask;
  while (slots_[i].field != nullptr && slots_[i].field != kTombstone) {
    if (slots_[i].hash == h && slots_[i].field->name == f->name) {
      slots_[i].field = f;  // replace
      return;
    }
    i = (i + 1) & mask;
  }
  if (slots_[i].field == nullptr) ++used_;
  slots_[i] = Slot{h, f};
  ++count_;
}

void NameIndex::Erase(const Field* f) {
  if (slots_.empty()) return;
  uint32_t h = Hash(f->name);
  size_t mask = slots_.size() - 1;
  for (size_t i = h & mask;; i = (i + 1) & mask) {
    Slot& s = slots_[i];
    if (s.field == nullptr) return;
    if (s.field == f) {
      s.field = kTombstone;
      --count_;
      return;
    }
  }
}

void NameIndex::Clear() {
  slots_.clear();
  count_ = used_ = 0;
}

// ---- Type ----

Field* Type::FindByNumber(int32_t number) const {
  if (number >= 0 && number < kSmall) {
    return static_cast<size_t>(number) < small_.size() ? small_[number] : nullptr;
  }
  auto it = large_.find(number);
  return it == large_.end() ? nullptr : it->second;
}

const std::vector<Field*>& Type::Sorted() {
  if (sorted_dirty_) {
    sorted_.clear();
    for (Field* f : small_)
      if (f) sorted_.push_back(f);
    for (auto& kv : large_) sorted_.push_back(kv.second);
    std::sort(sorted_.begin(), sorted_.end(),
              [](const Field* a, const Field* b) { return a->number < b->number; });
    for (size_t i = 0; i < sorted_.size(); ++i) sorted_[i]->sort_index = uint32_t(i + 1);
    sorted_dirty_ = false;
  }
  return sorted_;
}

void Type::Unlink(Field* f) {
  by_name_.Erase(f);
  if (FindByNumber(f->number) == f) {
    if (f->number >= 0 && f->number < kSmall)
      small_[f->number] = nullptr;
    else
      large_.erase(f->number);
  }
  f->live = false;
  sorted_dirty_ = true;
}

Field* Type::AddField(std::string_view fname, int32_t number) {
  Field* f = by_name_.Find(fname);
  if (f && f->number != number) {
    Unlink(f);
    f = nullptr;
  }
  Field* g = FindByNumber(number);
  if (g && g != f && !is_enum) Unlink(g);
  if (f == nullptr) {
    storage_.push_back(std::make_unique<Field>());
    f = storage_.back().get();
    f->name.assign(fname.data(), fname.size());
    f->number = number;
    by_name_.Insert(f);
  }
  f->live = true;
  f->has_default = false;
  f->default_value.clear();
  if (number >= 0 && number < kSmall) {
    if (small_.size() <= static_cast<size_t>(number)) small_.resize(number + 1, nullptr);
    small_[number] = f;
  } else {
    large_[number] = f;
  }
  sorted_dirty_ = true;
  return f;
}

void Type::RemoveField(Field* f) {
  if (f && f->live) Unlink(f);
  // An enum alias that lost its number to `f` keeps its name only; give it the number back.
  if (f && is_enum && FindByNumber(f->number) == nullptr) {
    for (auto& p : storage_) {
      Field* a = p.get();
      if (a->live && a->number == f->number) {
        if (a->number >= 0 && a->number < kSmall)
          small_[a->number] = a;
        else
          large_[a->number] = a;
        break;
      }
    }
  }
}

void Type::Kill() {
  for (auto& p : storage_) p->live = false;
  by_name_.Clear();
  small_.clear();
  large_.clear();
  sorted_.clear();
  sorted_dirty_ = true;
  oneofs.clear();
  is_dead = true;
}

// ---- TypeDB ----

Type* TypeDB::FindOrCreate(std::string_view full_name) {
  auto it = by_name_.find(full_name);
  if (it != by_name_.end()) {
    it->second->is_dead = false;
    return it->second;
  }
  types_.push_back(std::make_unique<Type>());
  Type* t = types_.back().get();
  t->name.assign(full_name.data(), full_name.size());
  size_t dot = t->name.rfind('.');
  t->basename_at = dot == std::string::npos ? 0 : dot + 1;
  by_name_.emplace(t->name, t);
  order_[t] = types_.size() - 1;
  return t;
}

Type* TypeDB::Find(std::string_view name) const {
  if (name.empty()) return nullptr;
  Type* t = nullptr;
  if (name[0] == '.') {
    auto it = by_name_.find(name);
    if (it != by_name_.end()) t = it->second;
  } else {
    std::string full;
    full.reserve(name.size() + 1);
    full.push_back('.');
    full.append(name);
    auto it = by_name_.find(std::string_view(full));
    if (it != by_name_.end()) t = it->second;
  }
  return t && !t->is_dead ? t : nullptr;
}

Type* TypeDB::Next(const Type* after) const {
  size_t i = 0;
  if (after) {
    auto it = order_.find(after);
    if (it == order_.end()) return nullptr;
    i = it->second + 1;
  }
  for (; i < types_.size(); ++i)
    if (!types_[i]->is_dead) return types_[i].get();
  return nullptr;
}

void TypeDB::ClearAll() {
  for (auto& t : types_) t->Kill();
}

namespace {

namespace gp = google::protobuf;

// Finds where a FileDescriptorSet that libprotobuf refused goes wrong: walks the bytes with the
// descriptor of the message being read and returns the 0-based offset of the first element that
// cannot be read (the start of a bad tag, value or length), or `size` when nothing is found.
class WireScanner {
 public:
  WireScanner(const uint8_t* data, size_t size) : data_(data), size_(size) {}

  size_t Scan(const gp::Descriptor* d) {
    size_t bad = size_;
    size_t pos = 0;
    Walk(&pos, size_, d, 0, 0, &bad);
    return bad;
  }

 private:
  bool Varint(size_t* pos, size_t end, uint64_t* v) const {
    uint64_t r = 0;
    for (int i = 0; i < 10; ++i) {
      if (*pos >= end) return false;
      uint8_t b = data_[(*pos)++];
      r |= uint64_t(b & 0x7F) << (7 * i);
      if (!(b & 0x80)) {
        *v = r;
        return true;
      }
    }
    return false;
  }

  static bool Fail(size_t* bad, size_t at) {
    *bad = at;
    return false;
  }

  // Reads fields from *pos up to `end`; inside a group (`group` != 0) it stops right after the
  // matching end tag.
  bool Walk(size_t* pos, size_t end, const gp::Descriptor* d, uint32_t group, int depth,
            size_t* bad) {
    if (depth > 100) return Fail(bad, *pos);
    while (*pos < end) {
      size_t tag_at = *pos;
      uint64_t tag;
      if (!Varint(pos, end, &tag) || (tag >> 3) == 0 || (tag >> 3) > 0x1FFFFFFF)
        return Fail(bad, tag_at);
      int wire = int(tag & 7);
      uint32_t number = uint32_t(tag >> 3);
      const gp::FieldDescriptor* fd = d ? d->FindFieldByNumber(int(number)) : nullptr;
      size_t val_at = *pos;
      uint64_t v;
      switch (wire) {
        case kWireVarint:
          if (!Varint(pos, end, &v)) return Fail(bad, val_at);
          break;
        case kWire64Bit:
          if (end - *pos < 8) return Fail(bad, val_at);
          *pos += 8;
          break;
        case kWire32Bit:
          if (end - *pos < 4) return Fail(bad, val_at);
          *pos += 4;
          break;
        case kWireBytes: {
          if (!Varint(pos, end, &v) || v > end - *pos) return Fail(bad, val_at);
          size_t sub_end = *pos + size_t(v);
          if (fd && fd->type() == gp::FieldDescriptor::TYPE_MESSAGE) {
            size_t p = *pos;
            if (!Walk(&p, sub_end, fd->message_type(), 0, depth + 1, bad)) return false;
          } else if (fd && fd->is_packable()) {
            size_t p = *pos;
            int w = WireTypeOf(int(fd->type()));
            while (p < sub_end) {
              size_t at = p;
              if (w == kWireVarint) {
                if (!Varint(&p, sub_end, &v)) return Fail(bad, at);
              } else {
                size_t n = w == kWire64Bit ? 8 : 4;
                if (sub_end - p < n) return Fail(bad, at);
                p += n;
              }
            }
          }
          *pos = sub_end;
          break;
        }
        case kWireGroupStart: {
          const gp::Descriptor* gd =
              fd && fd->type() == gp::FieldDescriptor::TYPE_GROUP ? fd->message_type() : nullptr;
          if (!Walk(pos, end, gd, number, depth + 1, bad)) return false;
          break;
        }
        case kWireGroupEnd:
          if (group != 0 && number == group) return true;
          return Fail(bad, tag_at);
        default:
          return Fail(bad, tag_at);
      }
    }
    if (group != 0) return Fail(bad, end);
    return true;
  }

  const uint8_t* data_;
  size_t size_;
};

bool NamesPresent(const gp::DescriptorProto& m);

bool FieldOk(const gp::FieldDescriptorProto& f, bool extension) {
  if (f.name().empty()) return false;
  if ((f.type() == gp::FieldDescriptorProto::TYPE_MESSAGE ||
       f.type() == gp::FieldDescriptorProto::TYPE_ENUM) &&
      f.type_name().empty())
    return false;
  if (extension && f.extendee().empty()) return false;
  return true;
}

bool EnumOk(const gp::EnumDescriptorProto& e) {
  if (e.name().empty()) return false;
  for (const auto& v : e.value())
    if (v.name().empty()) return false;
  return true;
}

bool NamesPresent(const gp::DescriptorProto& m) {
  if (m.name().empty()) return false;
  for (const auto& f : m.field())
    if (!FieldOk(f, false)) return false;
  for (const auto& f : m.extension())
    if (!FieldOk(f, true)) return false;
  for (const auto& e : m.enum_type())
    if (!EnumOk(e)) return false;
  for (const auto& n : m.nested_type())
    if (!NamesPresent(n)) return false;
  return true;
}

class Loader {
 public:
  explicit Loader(TypeDB* db) : db_(db) {}

  void File(const gp::FileDescriptorProto& file) {
    std::string prefix;
    if (!file.package().empty()) prefix = "." + file.package();
    proto3_ = file.syntax() == "proto3";
    for (const auto& e : file.enum_type()) Enum(prefix, e);
    for (const auto& m : file.message_type()) Message(prefix, m);
    for (const auto& x : file.extension()) FieldOf(x, nullptr);
  }

 private:
  void Enum(const std::string& prefix, const gp::EnumDescriptorProto& e) {
    Type* t = db_->FindOrCreate(prefix + "." + e.name());
    t->is_enum = true;
    t->is_map = false;
    for (const auto& v : e.value()) {
      Field* f = t->AddField(v.name(), v.number());
      f->type = t;
      f->type_id = kTypeNone;
      f->repeated = f->packed = false;
      f->oneof_index = 0;
    }
  }

  void Message(const std::string& prefix, const gp::DescriptorProto& m) {
    std::string full = prefix + "." + m.name();
    Type* t = db_->FindOrCreate(full);
    t->is_enum = false;
    t->is_map = m.options().map_entry();
    t->is_proto3 = proto3_;
    if (t->oneofs.size() < size_t(m.oneof_decl_size())) t->oneofs.resize(m.oneof_decl_size());
    for (int i = 0; i < m.oneof_decl_size(); ++i) t->oneofs[i] = m.oneof_decl(i).name();
    for (const auto& f : m.field()) FieldOf(f, t);
    for (const auto& x : m.extension()) FieldOf(x, nullptr);
    for (const auto& e : m.enum_type()) Enum(full, e);
    for (const auto& n : m.nested_type()) Message(full, n);
  }

  void FieldOf(const gp::FieldDescriptorProto& fp, Type* owner) {
    Type* ft = nullptr;
    int type_id = fp.has_type() ? int(fp.type()) : kTypeNone;
    if (type_id < 0 || type_id >= kTypeCount) type_id = kTypeNone;
    if ((type_id == kTypeMessage || type_id == kTypeEnum || type_id == kTypeGroup) &&
        !fp.type_name().empty())
      ft = db_->FindOrCreate(fp.type_name());
    if (owner == nullptr) owner = db_->FindOrCreate(fp.extendee());
    Field* f = owner->AddField(fp.name(), fp.number());
    f->has_default = fp.has_default_value();
    f->default_value = fp.default_value();
    f->type = ft;
    f->type_id = uint8_t(type_id);
    f->oneof_index = fp.has_oneof_index() && fp.oneof_index() >= 0 ? uint32_t(fp.oneof_index()) + 1 : 0;
    f->repeated = fp.label() == gp::FieldDescriptorProto::LABEL_REPEATED;
    f->packed = fp.options().has_packed() ? fp.options().packed() : (proto3_ && f->repeated);
    if (type_id >= kTypeString && type_id <= kTypeBytes) f->packed = false;
  }

  TypeDB* db_;
  bool proto3_ = false;
};

std::mutex g_global_mu;
std::shared_ptr<TypeDB> g_global;

}  // namespace

namespace {
void QuietLog(gp::LogLevel, const char*, int, const std::string&) {}
}  // namespace

std::string SerializeQuietly(const gp::Message& m) {
  gp::LogHandler* old = gp::SetLogHandler(&QuietLog);
  std::string out = m.SerializeAsString();
  gp::SetLogHandler(old);
  return out;
}

bool ParseQuietly(const char* data, size_t size, gp::Message* m, bool partial) {
  if (size > size_t(INT32_MAX)) return false;
  gp::LogHandler* old = gp::SetLogHandler(&QuietLog);
  bool ok = partial ? m->ParsePartialFromArray(data, int(size)) : m->ParseFromArray(data, int(size));
  gp::SetLogHandler(old);
  return ok;
}

LoadResult TypeDB::Load(const char* data, size_t size) {
  LoadResult r;
  r.offset = size + 1;
  if (size > size_t(INT32_MAX)) {
    r.offset = 1;
    return r;
  }
  try {
    gp::FileDescriptorSet set;
    if (!ParseQuietly(data, size, &set, true)) {
      WireScanner scan(reinterpret_cast<const uint8_t*>(data), size);
      r.offset = scan.Scan(gp::FileDescriptorSet::descriptor()) + 1;
      return r;
    }
    for (const auto& file : set.file()) {
      for (const auto& e : file.enum_type())
        if (!EnumOk(e)) return r;
      for (const auto& m : file.message_type())
        if (!NamesPresent(m)) return r;
      for (const auto& x : file.extension())
        if (!FieldOk(x, true)) return r;
    }
    Loader loader(this);
    for (const auto& file : set.file()) loader.File(file);
    r.ok = true;
  } catch (const std::bad_alloc&) {
    r.ok = false;
  }
  return r;
}

std::shared_ptr<TypeDB> GlobalDB() {
  std::lock_guard<std::mutex> lock(g_global_mu);
  return g_global;
}

void SetGlobalDB(const std::shared_ptr<TypeDB>& db) {
  std::lock_guard<std::mutex> lock(g_global_mu);
  g_global = db;
}

}  // namespace luapb
