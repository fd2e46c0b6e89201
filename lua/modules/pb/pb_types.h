// Type database of the "pb" Lua module: messages, enums and their fields, loaded from
// serialised FileDescriptorSets. Loading is deliberately lenient (unknown type names become
// empty placeholder types, a type loaded twice is merged), because scripts load partial
// schemas piece by piece and expect that to work.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace google::protobuf {
class Message;
}

namespace luapb {

// libprotobuf (de)serialisation of descriptor messages, without its log lines about strings that
// are no UTF-8: descriptor.proto's strings may hold any bytes (a default value "\377", a name in
// a hostile schema), and those lines would only flood the log.
std::string SerializeQuietly(const google::protobuf::Message& m);
bool ParseQuietly(const char* data, size_t size, google::protobuf::Message* m, bool partial = false);

// Field type ids, numbered as in google/protobuf/descriptor.proto (FieldDescriptorProto.Type).
enum FieldType : uint8_t {
  kTypeNone = 0,
  kTypeDouble = 1,
  kTypeFloat = 2,
  kTypeInt64 = 3,
  kTypeUint64 = 4,
  kTypeInt32 = 5,
  kTypeFixed64 = 6,
  kTypeFixed32 = 7,
  kTypeBool = 8,
  kTypeString = 9,
  kTypeGroup = 10,
  kTypeMessage = 11,
  kTypeBytes = 12,
  kTypeUint32 = 13,
  kTypeEnum = 14,
  kTypeSfixed32 = 15,
  kTypeSfixed64 = 16,
  kTypeSint32 = 17,
  kTypeSint64 = 18,
  kTypeCount = 19,
};

enum WireType : uint8_t {
  kWireVarint = 0,
  kWire64Bit = 1,
  kWireBytes = 2,
  kWireGroupStart = 3,
  kWireGroupEnd = 4,
  kWire32Bit = 5,
  kWireCount = 6,
};

// Name of a field type ("int32", ...) or `fallback` for an id outside the table.
const char* TypeName(int type, const char* fallback);
// Name of a wire type ("varint", ...) or `fallback`.
const char* WireTypeName(int wire, const char* fallback);
// Wire type a field type is encoded with; kWireCount for an unknown type.
int WireTypeOf(int type);
// Field type id for a type name ("int32" -> 5), or -1.
int TypeByName(std::string_view name);
// Wire type id for a wire type name ("varint" -> 0), or -1.
int WireTypeByName(std::string_view name);
// The pack/unpack format character of a field type ('i' for int32), or 0.
char TypeFormatChar(int type);
// The format character of a wire type ('v' for varint), or 0.
char WireFormatChar(int wire);
// Field type id for a format character, or -1.
int TypeByFormatChar(char c);

struct Type;

struct Field {
  std::string name;
  std::string default_value;
  bool has_default = false;
  Type* type = nullptr;  // message/enum type of the field; an enum value points at its enum
  int32_t number = 0;
  uint32_t oneof_index = 0;  // 1-based index into Type::oneofs, 0 when not in a oneof
  uint8_t type_id = kTypeNone;
  bool repeated = false;
  bool packed = false;
  bool live = false;        // false once removed from its type
  uint32_t sort_index = 0;  // 1-based rank by number among the type's fields (pack/unpack)
};

// Open-addressing map from a name to a field; keys are the fields' own names.
class NameIndex {
 public:
  Field* Find(std::string_view name) const;
  void Insert(Field* f);
  void Erase(const Field* f);
  void Clear();
  size_t size() const { return count_; }

 private:
  struct Slot {
    uint32_t hash = 0;
    Field* field = nullptr;  // nullptr: empty; kTombstone: erased
  };
  static uint32_t Hash(std::string_view s);
  void Grow();

  std::vector<Slot> slots_;
  size_t count_ = 0;
  size_t used_ = 0;  // live + tombstones
};

struct Type {
  std::string name;      // fully qualified, with the leading dot: ".pkg.Msg"
  size_t basename_at = 0;  // offset of the unqualified name in `name`
  bool is_enum = false;
  bool is_map = false;
  bool is_proto3 = false;
  bool is_dead = false;
  std::vector<std::string> oneofs;

  std::string_view basename() const { return std::string_view(name).substr(basename_at); }
  Field* FindByName(std::string_view n) const { return by_name_.Find(n); }
  Field* FindByNumber(int32_t number) const;
  // Live fields ordered by number (enum aliases: the value that owns the number).
  const std::vector<Field*>& Sorted();
  size_t field_count() const { return by_name_.size(); }

  // Adds or updates the field `name` = `number`; an older field with the same name (and, for
  // messages, the same number) is replaced.
  Field* AddField(std::string_view fname, int32_t number);
  void RemoveField(Field* f);
  // Forgets every field and oneof and marks the type dead.
  void Kill();

 private:
  void Unlink(Field* f);

  NameIndex by_name_;
  std::vector<Field*> small_;  // numbers 0..kSmall-1
  std::unordered_map<int32_t, Field*> large_;
  std::vector<Field*> sorted_;
  bool sorted_dirty_ = true;
  // Every field object this type ever had; removed ones stay allocated so that a pointer held by
  // an encode or decode in progress (a hook may clear types) never dangles.
  std::vector<std::unique_ptr<Field>> storage_;
  static constexpr int32_t kSmall = 64;
};

struct LoadResult {
  bool ok = false;
  size_t offset = 0;  // 1-based offset where reading stopped (end + 1 on success)
};

// All types known to one state. Types are never freed while the database lives; a cleared type
// is only marked dead, so pointers stay valid.
class TypeDB {
 public:
  // Loads a serialised FileDescriptorSet. On failure nothing is changed.
  LoadResult Load(const char* data, size_t size);
  // Looks a type up; a name without a leading dot is taken as fully qualified.
  Type* Find(std::string_view name) const;
  // Live types in load order; `after` nullptr starts at the first.
  Type* Next(const Type* after) const;
  // Marks every type dead.
  void ClearAll();
  Type* FindOrCreate(std::string_view full_name);

 private:
  struct Hash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const { return std::hash<std::string_view>()(s); }
  };
  struct Eq {
    using is_transparent = void;
    bool operator()(std::string_view a, std::string_view b) const { return a == b; }
  };
  std::unordered_map<std::string, Type*, Hash, Eq> by_name_;
  std::vector<std::unique_ptr<Type>> types_;  // load order
  std::unordered_map<const Type*, size_t> order_;
};

// The database most recently loaded into by any state of the process (pb.unsafe.use "global").
std::shared_ptr<TypeDB> GlobalDB();
void SetGlobalDB(const std::shared_ptr<TypeDB>& db);

}  // namespace luapb
