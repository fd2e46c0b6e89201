// rapidjson.SchemaDocument and rapidjson.SchemaValidator: JSON schema validation with RapidJSON's
// validator, guarded against what it cannot handle.
//
// RapidJSON 1.1 trusts its schema: a non-object where a subschema belongs leaves a null or
// uninitialised subschema behind, a "$ref" cycle or a subschema that applies itself again
// ("allOf": [{"$ref": "#"}]) recurses without end, and a repeated pattern ("a{999999999}")
// expands into as many states. So a schema is checked first (SchemaChecker) and refused with a
// clear error when it has any of these. Validation can still grow with the document (a schema
// that applies more subschemas at every level of a deep document), so a validator keeps its
// state in a TrackedHeap that refuses to grow past a memory budget or to allocate deep in the C
// stack, and a validation stops after a work budget; the state is then dropped at once.
#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <new>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "lua/modules/rapidjson/module.h"

namespace lua_rapidjson {
namespace {

// Schema documents larger or deeper than these are refused. RapidJSON builds a schema for every
// object of the document and looks each one up in a list, and compiles schemas recursively.
constexpr int kMaxSchemaDepth = 100;
constexpr size_t kMaxSchemaObjects = 4096;
// Property names one schema object may name (properties, required, dependencies): RapidJSON
// collects them with a quadratic search.
constexpr size_t kMaxSchemaNames = 1024;
// "$ref" chains (a reference to a reference ...) are followed this far.
constexpr int kMaxRefChain = 32;
// A pattern may compile to at most this many automaton states (a{n} makes n copies of a); the
// matcher also recurses along chains of optional states, as deep as there are.
constexpr uint64_t kMaxPatternStates = 4000;

// Budgets of one validation: bytes of validator state, C stack below validate(), allocations
// (a schema can make exponentially many validators for one value, each gone before the next),
// and work (for each event, the state in use / 64).
constexpr size_t kValidationMemory = size_t{64} << 20;
constexpr size_t kValidationStack = size_t{256} << 10;
constexpr uint64_t kValidationAllocations = uint64_t{1} << 22;
constexpr uint64_t kValidationWork = uint64_t{1} << 28;

constexpr const char* kTooComplex = "document too deep or too complex to validate against this schema";

class LimitReached : public std::exception {
 public:
  const char* what() const noexcept override { return "validation limit reached"; }
};

// A RapidJSON allocator that links its blocks, so that everything still allocated can be freed
// at once (after a failed construction, or a validation stopped in the middle), and that can
// refuse, by throwing LimitReached, to hold more than a budget, to allocate more than a number
// of times, or to allocate more than a given depth of C stack below a base.
class TrackedHeap {
 public:
  static const bool kNeedFree = true;

  TrackedHeap() = default;
  TrackedHeap(const TrackedHeap&) = delete;
  TrackedHeap& operator=(const TrackedHeap&) = delete;
  ~TrackedHeap() { ReleaseAll(); }

  // A real block even for 0 bytes: RapidJSON passes what it gets to memset.
  void* Malloc(size_t size) {
    Admit(size);
    auto* b = static_cast<Block*>(std::malloc(sizeof(Block) + size));
    if (b == nullptr) throw std::bad_alloc();
    b->size = size;
    Link(b);
    return b + 1;
  }

  void* Realloc(void* p, size_t, size_t size) {
    if (p == nullptr) return Malloc(size);
    if (size == 0) {
      Free(p);
      return nullptr;
    }
    Block* b = static_cast<Block*>(p) - 1;
    if (size > b->size) Admit(size - b->size);
    Unlink(b);
    auto* moved = static_cast<Block*>(std::realloc(b, sizeof(Block) + size));
    if (moved == nullptr) {
      Link(b);
      throw std::bad_alloc();
    }
    moved->size = size;
    Link(moved);
    return moved + 1;
  }

  static void Free(void* p) {
    if (p == nullptr) return;
    Block* b = static_cast<Block*>(p) - 1;
    b->heap->Unlink(b);
    std::free(b);
  }

  // Frees every block still allocated; whatever pointed into them must be gone.
  void ReleaseAll() {
    while (head_ != nullptr) {
      Block* b = head_;
      Unlink(b);
      std::free(b);
    }
  }

  size_t live() const { return live_; }

  void Limit(size_t maxLive, uint64_t maxAllocations, uintptr_t stackBase, size_t maxStack) {
    maxLive_ = maxLive;
    allocationsLeft_ = maxAllocations;
    stackBase_ = stackBase;
    maxStack_ = maxStack;
  }
  void Unlimit() { Limit(SIZE_MAX, UINT64_MAX, 0, 0); }

 private:
  struct alignas(16) Block {
    Block* prev;
    Block* next;
    TrackedHeap* heap;
    size_t size;
  };

  void Admit(size_t more) {
    if (more > maxLive_ - live_ || allocationsLeft_ == 0) throw LimitReached();
    --allocationsLeft_;
    if (stackBase_ != 0) {
      const auto here = reinterpret_cast<uintptr_t>(__builtin_frame_address(0));
      if (here < stackBase_ && stackBase_ - here > maxStack_) throw LimitReached();
    }
  }

  void Link(Block* b) {
    b->heap = this;
    b->prev = nullptr;
    b->next = head_;
    if (head_ != nullptr) head_->prev = b;
    head_ = b;
    live_ += b->size;
  }

  void Unlink(Block* b) {
    if (b->prev != nullptr)
      b->prev->next = b->next;
    else
      head_ = b->next;
    if (b->next != nullptr) b->next->prev = b->prev;
    live_ -= b->size;
  }

  Block* head_ = nullptr;
  size_t live_ = 0;
  size_t maxLive_ = SIZE_MAX;
  uint64_t allocationsLeft_ = UINT64_MAX;
  uintptr_t stackBase_ = 0;
  size_t maxStack_ = 0;
};

using SchemaDoc = rj::GenericSchemaDocument<rj::Value, TrackedHeap>;
using Validator = rj::GenericSchemaValidator<SchemaDoc, rj::BaseReaderHandler<rj::UTF8<>>, TrackedHeap>;

// ---------------------------------------------------------------------------------------
// Pattern size

// The characters of a pattern as RapidJSON's regular expression parser reads them: decoded as
// UTF-8, ending at the first NUL or at the first byte that does not decode.
class PatternReader {
 public:
  explicit PatternReader(const char* pattern) : stream_(pattern) { Next(); }
  unsigned Peek() const { return c_; }
  unsigned Take() {
    const unsigned c = c_;
    if (c != 0) Next();
    return c;
  }

 private:
  void Next() {
    if (!rj::UTF8<>::Decode(stream_, &c_)) c_ = 0;
  }
  rj::StringStream stream_;
  unsigned c_ = 0;
};

// An upper bound of the automaton states RapidJSON's regular expression parser makes for
// `pattern`, following its grammar (a{n} makes n copies of a), so that a pattern too large to
// compile is refused before the parser runs. Counting stops where the parser would stop on a
// syntax error.
//
// RapidJSON's matcher expands every path of empty moves anew (it remembers states, not the
// branches that lead to them): a repetition of something that can match nothing ("(a?)*",
// "a*+") is a loop it recurses into until the stack overflows, and parts with two ways to
// match nothing ("(a?)?", "(a?|b?)") multiply the paths each time they follow one another
// (thirty "(a?|b?)" make 2^30). `manyPaths` is set when a quantifier applies to something
// that can match nothing or an alternation has two alternatives that can; without these every
// state is reached by one path at most.
uint64_t PatternStates(const char* pattern, bool& manyPaths) {
  manyPaths = false;
  struct Group {
    uint64_t closed = 0;      // states of the alternatives before the last '|'
    uint64_t sequence = 0;    // states of the current alternative
    uint64_t last = 0;        // states of its last atom (what a quantifier repeats)
    bool hasLast = false;     // whether the current alternative has an atom
    bool lastEmpty = false;   // whether that atom can match nothing
    int solid = 0;            // atoms of the current alternative that cannot
    int emptyAlternatives = 0;  // earlier alternatives that can match nothing
  };
  constexpr uint64_t kCap = uint64_t{1} << 40;
  auto sat = [](uint64_t v) { return v > kCap ? kCap : v; };
  std::vector<Group> groups(1);
  bool anyAtom = false;
  auto atom = [&](uint64_t states, bool canBeEmpty) {
    Group& g = groups.back();
    g.sequence = sat(g.sequence + states);
    g.last = states;
    g.hasLast = true;
    g.lastEmpty = canBeEmpty;
    if (!canBeEmpty) ++g.solid;
    anyAtom = true;
  };
  // The last atom made optional.
  auto optional = [](Group& g) {
    if (!g.lastEmpty) --g.solid;
    g.lastEmpty = true;
  };
  auto total = [&] {
    uint64_t sum = 0;
    for (const Group& g : groups) sum = sat(sum + g.closed + g.sequence);
    return sum;
  };
  PatternReader in(pattern);
  // The parser's own reading of a count, including how it wraps: its overflow check lets
  // "55555555555" through, modulo 2^32.
  auto count = [&in](uint64_t& value) {
    if (in.Peek() < '0' || in.Peek() > '9') return false;
    uint32_t r = 0;
    while (in.Peek() >= '0' && in.Peek() <= '9') {
      if (r >= 429496729u && in.Peek() > '5') return false;
      r = r * 10u + (in.Take() - '0');
    }
    value = r;
    return true;
  };
  while (in.Peek() != 0) {
    const unsigned c = in.Take();
    switch (c) {
      case '^':
      case '$':
        break;
      case '|': {
        Group& g = groups.back();
        g.closed = sat(g.closed + g.sequence + 1);
        if (g.solid == 0) ++g.emptyAlternatives;
        g.sequence = 0;
        g.last = 0;
        g.hasLast = false;
        g.solid = 0;
        break;
      }
      case '(':
        groups.emplace_back();
        break;
      case ')': {
        if (groups.size() == 1) return total();
        const Group g = groups.back();
        groups.pop_back();
        const int empty = g.emptyAlternatives + (g.solid == 0 ? 1 : 0);
        if (empty > 1) manyPaths = true;
        atom(sat(g.closed + g.sequence + 1), empty > 0);
        break;
      }
      case '?':
      case '*':
      case '+': {
        if (!anyAtom) return total();
        Group& g = groups.back();
        // Without an atom of its own the quantifier takes an operand from outside.
        if (!g.hasLast || g.lastEmpty) manyPaths = true;
        g.sequence = sat(g.sequence + 1);
        g.last = sat(g.last + 1);
        if (c != '+') optional(g);
        break;
      }
      case '{': {
        uint64_t n = 0;
        uint64_t m = 0;
        bool unbounded = false;
        if (!count(n)) return total();
        if (in.Peek() == ',') {
          in.Take();
          if (in.Peek() == '}')
            unbounded = true;
          else if (!count(m) || m < n)
            return total();
        } else {
          m = n;
        }
        // The parser repeats the atom before it looks for the closing brace.
        if (n == 0 && m == 0 && !unbounded) return total();
        Group& g = groups.back();
        if (anyAtom && (!g.hasLast || g.lastEmpty)) manyPaths = true;
        const uint64_t unit = std::max<uint64_t>(g.last, 1);
        const uint64_t copies = unbounded ? std::max<uint64_t>(n, 1) : m;
        const uint64_t repeated = sat(sat(unit * copies) + copies + 1);
        g.sequence = sat(g.sequence - std::min(g.sequence, g.last) + repeated);
        g.last = repeated;
        if (n == 0) optional(g);
        if (in.Peek() != '}') return total();
        in.Take();
        break;
      }
      case '[': {
        if (in.Peek() == '^') in.Take();
        if (in.Peek() == ']') return total();
        while (in.Peek() != 0 && in.Peek() != ']') {
          if (in.Take() == '\\' && in.Peek() != 0) in.Take();
        }
        if (in.Take() == 0) return total();
        atom(1, false);
        break;
      }
      case '\\':
        in.Take();
        atom(1, false);
        break;
      default:
        atom(1, false);
        break;
    }
  }
  if (groups.size() == 1 && groups.back().emptyAlternatives + (groups.back().solid == 0 ? 1 : 0) > 1) manyPaths = true;
  return total();
}

// Whether RapidJSON can compile and match `pattern` within bounds: not too many states, its
// parser not failing one of its assertions on the way (it does on, for example, "{3}", "()x",
// "x(a|)y" and "(a": it miscounts its operands), and one path of empty moves to a state. The parse is tried on its own, where a failed
// assertion (thrown, see rj.h) leaves nothing behind, before the schema compiler meets the
// pattern in the middle of its work.
bool PatternCompiles(const char* pattern) {
  bool manyPaths = false;
  if (PatternStates(pattern, manyPaths) > kMaxPatternStates) return false;
  try {
    rj::internal::GenericRegex<rj::UTF8<>> regex(pattern);
    // A pattern that does not compile is ignored; one that does must have one path a state.
    return !regex.IsValid() || !manyPaths;
  } catch (const InternalError&) {
    return false;
  }
}

// ---------------------------------------------------------------------------------------
// Schema checks

class SchemaChecker {
 public:
  SchemaChecker(const rj::Value& root, Failure& failure) : root_(root), failure_(failure) {}

  bool Run() { return Scan() && Graph(); }

 private:
  // An array or object of the schema document, for the pointers in messages.
  struct Container {
    const rj::Value* value;
    int parent;       // index of the enclosing container, -1 for the root
    const char* key;  // member name in the parent object, or null in an array
    rj::SizeType keyLength;
    rj::SizeType index;  // position in the parent array
  };

  // A subschema reached from a schema by one of its keywords.
  struct Edge {
    int from;
    int to;
    bool applied;         // applied to the same value (allOf, anyOf, oneOf, not, dependencies)
    const char* keyword;  // for messages
  };

  bool Fail(const char* format, ...) __attribute__((format(printf, 2, 3))) {
    va_list args;
    va_start(args, format);
    std::vsnprintf(failure_.text, sizeof failure_.text, format, args);
    va_end(args);
    return false;
  }

  static const rj::Value* Member(const rj::Value& object, const char* name) {
    const auto m = object.FindMember(name);
    return m == object.MemberEnd() ? nullptr : &m->value;
  }

  std::string PointerOf(const rj::Value* value) const {
    const auto it = containers_.find(value);
    std::vector<const Container*> path;
    for (int i = it == containers_.end() ? -1 : it->second; i > 0; i = containerList_[static_cast<size_t>(i)].parent)
      path.push_back(&containerList_[static_cast<size_t>(i)]);
    std::string out = "#";
    for (auto c = path.rbegin(); c != path.rend(); ++c) {
      out += '/';
      if ((*c)->key == nullptr) {
        out += std::to_string((*c)->index);
        continue;
      }
      for (rj::SizeType k = 0; k < (*c)->keyLength && out.size() < 200; ++k) {
        const char ch = (*c)->key[k];
        if (ch == '~')
          out += "~0";
        else if (ch == '/')
          out += "~1";
        else
          out += ch;
      }
      if (out.size() >= 200) break;
    }
    return out;
  }

  // A local "$ref" of `object`, as RapidJSON follows it. `target` is what the pointer finds in
  // the document (null when there is no local reference: no "$ref" string starting with '#', or
  // an invalid pointer, both of which RapidJSON ignores; or when the pointer finds nothing).
  // `bound` says whether RapidJSON binds the reference to that target: it looks the pointer up
  // among the paths of the schemas it made, where a token that reads as an index only ever
  // names an array element. An unbound reference leaves its subschema empty.
  struct Ref {
    bool local = false;
    const rj::Value* target = nullptr;
    bool bound = false;
  };

  Ref RefOf(const rj::Value& object) const {
    Ref r;
    const rj::Value* ref = Member(object, "$ref");
    if (ref == nullptr || !ref->IsString() || ref->GetStringLength() == 0 || ref->GetString()[0] != '#') return r;
    rj::Pointer pointer(ref->GetString(), ref->GetStringLength());
    if (!pointer.IsValid()) return r;
    r.local = true;
    r.target = pointer.Get(root_);
    const rj::Value* v = &root_;
    for (size_t i = 0; v != nullptr && i < pointer.GetTokenCount(); ++i) {
      const rj::Pointer::Token& t = pointer.GetTokens()[i];
      if (v->IsArray() && t.index != rj::kPointerInvalidIndex)
        v = t.index < v->Size() ? &(*v)[t.index] : nullptr;
      else if (v->IsObject() && t.index == rj::kPointerInvalidIndex)
        v = FindMember(*v, t.name, t.length);
      else
        v = nullptr;
    }
    r.bound = v != nullptr && v == r.target;
    return r;
  }

  static const rj::Value* FindMember(const rj::Value& object, const char* name, rj::SizeType length) {
    const auto m = object.FindMember(rj::Value(rj::StringRef(name, length)));
    return m == object.MemberEnd() ? nullptr : &m->value;
  }

  // Follows the "$ref" chain of `object` as RapidJSON does while compiling: every object a
  // reference finds must be an object (RapidJSON asserts otherwise), and the chain must end.
  // `schema` is the schema the object stands for, or null when its reference stays unbound.
  bool Resolve(const rj::Value* object, const rj::Value*& schema) {
    if (const auto cached = resolved_.find(object); cached != resolved_.end()) {
      schema = cached->second;
      return true;
    }
    const rj::Value* chain[kMaxRefChain + 1];
    int length = 0;
    const rj::Value* v = object;
    for (;;) {
      for (int i = 0; i < length; ++i)
        if (chain[i] == v)
          return Fail("invalid schema: \"%s\" at \"%s\" is part of a reference cycle", "$ref", PointerOf(object).c_str());
      if (length == kMaxRefChain)
        return Fail("invalid schema: \"%s\" chain from \"%s\" is too long", "$ref", PointerOf(object).c_str());
      chain[length++] = v;
      const Ref ref = RefOf(*v);
      if (!ref.local) break;
      if (ref.target == nullptr) {
        v = nullptr;
        break;
      }
      if (!ref.target->IsObject())
        return Fail("invalid schema: \"%s\" at \"%s\" does not lead to a schema object", "$ref", PointerOf(v).c_str());
      if (!ref.bound && !RefOf(*ref.target).local) {
        v = nullptr;
        break;
      }
      v = ref.target;
    }
    resolved_.emplace(object, v);
    schema = v;
    return true;
  }

  // Checks what RapidJSON does with every object of the document while it compiles the
  // schema, whether or not the object is used as a schema.
  bool CheckObject(const rj::Value& object) {
    if (++objects_ > kMaxSchemaObjects) {
      failure_.Set("invalid schema: more than %zu objects", kMaxSchemaObjects);
      return false;
    }
    const rj::Value* ignored = nullptr;
    if (!Resolve(&object, ignored)) return false;
    if (const rj::Value* p = Member(object, "pattern"); p != nullptr && p->IsString()) {
      if (!PatternCompiles(p->GetString()))
        return Fail("invalid schema: \"%s\" at \"%s\" is too large or malformed", "pattern", PointerOf(&object).c_str());
    }
    if (const rj::Value* pp = Member(object, "patternProperties"); pp != nullptr) {
      if (!pp->IsObject())
        return Fail("invalid schema: \"%s\" at \"%s\" must be an object", "patternProperties", PointerOf(&object).c_str());
      for (const auto& m : pp->GetObject())
        if (!PatternCompiles(m.name.GetString()))
          return Fail("invalid schema: a pattern of \"%s\" at \"%s\" is too large or malformed", "patternProperties", PointerOf(&object).c_str());
    }
    size_t names = 0;
    if (const rj::Value* props = Member(object, "properties"); props != nullptr && props->IsObject())
      names += props->MemberCount();
    if (const rj::Value* req = Member(object, "required"); req != nullptr && req->IsArray()) names += req->Size();
    if (const rj::Value* deps = Member(object, "dependencies"); deps != nullptr && deps->IsObject()) {
      for (const auto& m : deps->GetObject()) names += 1 + (m.value.IsArray() ? m.value.Size() : 0);
    }
    if (names > kMaxSchemaNames)
      return Fail("invalid schema: the schema at \"%s\" names more than %zu properties", PointerOf(&object).c_str(),
                  kMaxSchemaNames);
    return true;
  }

  // Every value of the document, with an explicit stack: depth, size and the per-object checks.
  bool Scan() {
    struct Open {
      int container;
      rj::SizeType next;
    };
    std::vector<Open> stack;
    auto enter = [&](const rj::Value& v, int parent, const char* key, rj::SizeType keyLength, rj::SizeType index) {
      if (stack.size() >= static_cast<size_t>(kMaxSchemaDepth)) {
        failure_.Set("invalid schema: nested deeper than %d levels", kMaxSchemaDepth);
        return false;
      }
      const int id = static_cast<int>(containerList_.size());
      containerList_.push_back(Container{&v, parent, key, keyLength, index});
      containers_.emplace(&v, id);
      stack.push_back(Open{id, 0});
      return true;
    };
    if (!root_.IsObject() && !root_.IsArray()) return true;
    if (!enter(root_, -1, nullptr, 0, 0)) return false;
    while (!stack.empty()) {
      Open& top = stack.back();
      const int id = top.container;
      const rj::Value& v = *containerList_[static_cast<size_t>(id)].value;
      if (v.IsObject()) {
        if (top.next == 0 && !CheckObject(v)) return false;
        if (top.next == v.MemberCount()) {
          stack.pop_back();
          continue;
        }
        const auto& m = v.MemberBegin()[top.next++];
        if ((m.value.IsObject() || m.value.IsArray()) &&
            !enter(m.value, id, m.name.GetString(), m.name.GetStringLength(), 0))
          return false;
      } else {
        if (top.next == v.Size()) {
          stack.pop_back();
          continue;
        }
        const rj::SizeType i = top.next++;
        const rj::Value& e = v[i];
        if ((e.IsObject() || e.IsArray()) && !enter(e, id, nullptr, 0, i)) return false;
      }
    }
    return true;
  }

  // The schemas that validation can reach from the root, and the subschemas each uses. Where a
  // missing subschema would leave RapidJSON with a null or uninitialised one (allOf, anyOf,
  // oneOf, not, an items tuple, patternProperties, schema dependencies) it must be an object
  // that is, or refers to, a schema; elsewhere RapidJSON ignores what is not one. And no cycle
  // of subschemas applied to the same value (allOf, anyOf, oneOf, not, dependencies): RapidJSON's
  // validator would create validators for them without end.
  bool Graph() {
    if (!root_.IsObject()) return true;
    std::vector<const rj::Value*> nodes;
    std::unordered_map<const rj::Value*, int> ids;
    std::vector<Edge> edges;
    auto node = [&](const rj::Value* schema) {
      const auto [it, added] = ids.emplace(schema, static_cast<int>(nodes.size()));
      if (added) nodes.push_back(schema);
      return it->second;
    };
    const rj::Value* root = nullptr;
    if (!Resolve(&root_, root)) return false;
    if (root == nullptr) return true;
    node(root);
    for (size_t next = 0; next < nodes.size(); ++next) {
      const rj::Value& s = *nodes[next];
      const int from = static_cast<int>(next);
      // A subschema RapidJSON needs; `applied` to the same value or to a member or element.
      auto need = [&](const rj::Value& sub, bool applied, const char* keyword) {
        const rj::Value* schema = nullptr;
        if (sub.IsObject() && !Resolve(&sub, schema)) return false;
        if (schema == nullptr)
          return Fail("invalid schema: \"%s\" at \"%s\" must hold schema objects", keyword, PointerOf(&s).c_str());
        edges.push_back(Edge{from, node(schema), applied, keyword});
        return true;
      };
      // A subschema RapidJSON does without when it is not one.
      auto may = [&](const rj::Value& sub, const char* keyword) {
        const rj::Value* schema = nullptr;
        if (!sub.IsObject()) return true;
        if (!Resolve(&sub, schema)) return false;
        if (schema != nullptr) edges.push_back(Edge{from, node(schema), false, keyword});
        return true;
      };
      for (const char* keyword : {"allOf", "anyOf", "oneOf"}) {
        const rj::Value* list = Member(s, keyword);
        if (list == nullptr || !list->IsArray()) continue;
        for (const rj::Value& sub : list->GetArray())
          if (!need(sub, true, keyword)) return false;
      }
      if (const rj::Value* sub = Member(s, "not"); sub != nullptr && !need(*sub, true, "not")) return false;
      if (const rj::Value* deps = Member(s, "dependencies"); deps != nullptr && deps->IsObject()) {
        for (const auto& m : deps->GetObject())
          if (m.value.IsObject() && !need(m.value, true, "dependencies")) return false;
      }
      if (const rj::Value* map = Member(s, "patternProperties"); map != nullptr) {
        for (const auto& m : map->GetObject())  // an object: CheckObject saw to it
          if (!need(m.value, false, "patternProperties")) return false;
      }
      if (const rj::Value* map = Member(s, "properties"); map != nullptr && map->IsObject()) {
        for (const auto& m : map->GetObject())
          if (!may(m.value, "properties")) return false;
      }
      for (const char* keyword : {"additionalProperties", "additionalItems"}) {
        if (const rj::Value* sub = Member(s, keyword); sub != nullptr && !may(*sub, keyword)) return false;
      }
      if (const rj::Value* items = Member(s, "items"); items != nullptr) {
        if (items->IsArray()) {
          for (const rj::Value& sub : items->GetArray())
            if (!need(sub, false, "items")) return false;
        } else if (!may(*items, "items")) {
          return false;
        }
      }
    }
    return NoAppliedCycle(nodes, edges);
  }

  // Tarjan's strongly connected components of the applied edges, with an explicit stack: an
  // applied edge inside a component closes a cycle that never goes deeper into the document.
  // (A cycle through properties or items is a recursive schema: each turn takes a level of the
  // document, and the validation budgets bound what a deep document costs.)
  bool NoAppliedCycle(const std::vector<const rj::Value*>& nodes, std::vector<Edge> edges) {
    edges.erase(std::remove_if(edges.begin(), edges.end(), [](const Edge& e) { return !e.applied; }), edges.end());
    const size_t n = nodes.size();
    std::vector<size_t> first(n + 1, 0);
    for (const Edge& e : edges) ++first[static_cast<size_t>(e.from) + 1];
    for (size_t i = 0; i < n; ++i) first[i + 1] += first[i];
    std::vector<int> targets(edges.size());
    {
      std::vector<size_t> fill(first.begin(), first.end() - 1);
      for (const Edge& e : edges) targets[fill[static_cast<size_t>(e.from)]++] = e.to;
    }
    std::vector<int> index(n, -1), low(n, 0), component(n, -1);
    std::vector<bool> onStack(n, false);
    std::vector<int> members;
    struct Visit {
      int v;
      size_t edge;
    };
    std::vector<Visit> calls;
    int counter = 0;
    int components = 0;
    for (size_t start = 0; start < n; ++start) {
      if (index[start] >= 0) continue;
      calls.push_back(Visit{static_cast<int>(start), first[start]});
      index[start] = low[start] = counter++;
      members.push_back(static_cast<int>(start));
      onStack[start] = true;
      while (!calls.empty()) {
        Visit& call = calls.back();
        const auto v = static_cast<size_t>(call.v);
        if (call.edge < first[v + 1]) {
          const auto w = static_cast<size_t>(targets[call.edge++]);
          if (index[w] < 0) {
            index[w] = low[w] = counter++;
            members.push_back(static_cast<int>(w));
            onStack[w] = true;
            calls.push_back(Visit{static_cast<int>(w), first[w]});
          } else if (onStack[w]) {
            low[v] = std::min(low[v], index[w]);
          }
          continue;
        }
        if (low[v] == index[v]) {
          for (;;) {
            const auto w = static_cast<size_t>(members.back());
            members.pop_back();
            onStack[w] = false;
            component[w] = components;
            if (w == v) break;
          }
          ++components;
        }
        calls.pop_back();
        if (!calls.empty()) {
          const auto parent = static_cast<size_t>(calls.back().v);
          low[parent] = std::min(low[parent], low[v]);
        }
      }
    }
    for (const Edge& e : edges) {
      if (e.applied && component[static_cast<size_t>(e.from)] == component[static_cast<size_t>(e.to)]) {
        return Fail("invalid schema: \"%s\" at \"%s\" applies a schema that leads back to itself", e.keyword,
                    PointerOf(nodes[static_cast<size_t>(e.from)]).c_str());
      }
    }
    return true;
  }

  const rj::Value& root_;
  Failure& failure_;
  std::vector<Container> containerList_;
  std::unordered_map<const rj::Value*, int> containers_;
  std::unordered_map<const rj::Value*, const rj::Value*> resolved_;
  size_t objects_ = 0;
};

// ---------------------------------------------------------------------------------------
// Lua objects

struct SchemaBox {
  rj::Document source;  // kept for the schema's lifetime: the schema was compiled from it
  TrackedHeap heap;     // the compiled schema's memory
  std::optional<SchemaDoc> schema;
};

// A validator and its state. After a validation stopped by a limit the validator is dropped
// without running its destructor (its state may be half made) and its heap freed at once.
struct ValidatorBox {
  ValidatorBox() = default;
  ValidatorBox(const ValidatorBox&) = delete;
  ValidatorBox& operator=(const ValidatorBox&) = delete;
  ~ValidatorBox() {
    if (built) get().~Validator();
  }

  Validator& get() { return *std::launder(reinterpret_cast<Validator*>(storage)); }
  void Build(const SchemaDoc& schema) {
    new (storage) Validator(schema, &heap);
    built = true;
  }
  void Abandon() {
    built = false;
    heap.ReleaseAll();
  }

  TrackedHeap heap;
  alignas(Validator) unsigned char storage[sizeof(Validator)];
  bool built = false;
};

// Forwards a document's events to the validator, counting the work.
class BudgetedSink {
 public:
  BudgetedSink(Validator& validator, const TrackedHeap& heap) : v_(validator), heap_(heap) {}

  bool Null() { return Count(v_.Null()); }
  bool Bool(bool b) { return Count(v_.Bool(b)); }
  bool Int(int i) { return Count(v_.Int(i)); }
  bool Uint(unsigned u) { return Count(v_.Uint(u)); }
  bool Int64(int64_t i) { return Count(v_.Int64(i)); }
  bool Uint64(uint64_t u) { return Count(v_.Uint64(u)); }
  bool Double(double d) { return Count(v_.Double(d)); }
  bool String(const char* s, rj::SizeType n, bool copy) { return Count(v_.String(s, n, copy)); }
  bool Key(const char* s, rj::SizeType n, bool copy) { return Count(v_.Key(s, n, copy)); }
  bool StartObject() { return Count(v_.StartObject()); }
  bool EndObject(rj::SizeType n) { return Count(v_.EndObject(n)); }
  bool StartArray() { return Count(v_.StartArray()); }
  bool EndArray(rj::SizeType n) { return Count(v_.EndArray(n)); }

 private:
  bool Count(bool ok) {
    work_ += heap_.live() / 64 + 1;
    if (work_ > kValidationWork) throw LimitReached();
    return ok;
  }

  Validator& v_;
  const TrackedHeap& heap_;
  uint64_t work_ = 0;
};

void PutText(rj::StringBuffer& out, const char* text) {
  for (const char* p = text; *p != '\0'; ++p) out.Put(*p);
}

// Pointer::StringifyUriFragment, byte by byte: RapidJSON 1.1 decodes a name as UTF-8 there and
// reads past its end when the last character is cut short (a document's keys need not be
// UTF-8). Bytes other than letters, digits and "-._~" are percent-encoded, as it does.
template <class Pointer>
void PutUriFragment(rj::StringBuffer& out, const Pointer& pointer) {
  static const char kHex[] = "0123456789ABCDEF";
  out.Put('#');
  for (size_t i = 0; i < pointer.GetTokenCount(); ++i) {
    const auto& t = pointer.GetTokens()[i];
    out.Put('/');
    for (rj::SizeType j = 0; j < t.length; ++j) {
      const auto c = static_cast<unsigned char>(t.name[j]);
      if (c == '~') {
        out.Put('~');
        out.Put('0');
      } else if (c == '/') {
        out.Put('~');
        out.Put('1');
      } else if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '-' || c == '.' ||
                 c == '_') {
        out.Put(static_cast<char>(c));
      } else {
        out.Put('%');
        out.Put(kHex[c >> 4]);
        out.Put(kHex[c & 15]);
      }
    }
  }
}

int SchemaDocumentGc(lua_State* L) {
  CollectCell<SchemaBox>(L, kSchemaDocumentMetaName);
  return 0;
}

const luaL_Reg kSchemaDocumentMethods[] = {
    {"__gc", SchemaDocumentGc},
    {nullptr, nullptr},
};

int ValidatorValidate(lua_State* L) {
  ValidatorBox* box = CheckCell<ValidatorBox>(L, 1, kSchemaValidatorMetaName);
  lua_getiuservalue(L, 1, 1);
  SchemaBox* schema = CheckCell<SchemaBox>(L, -1, kSchemaDocumentMetaName);
  lua_pop(L, 1);
  rj::Document* doc = CheckDocument(L, 2);
  Failure failure;
  bool valid = false;
  bool ok = false;
  {
    ScratchLease scratch(L);
    ok = Guarded(failure, [&] {
      if (!box->built) box->Build(*schema->schema);
      Validator& validator = box->get();
      rj::StringBuffer& out = scratch->out;
      out.Clear();
      try {
        box->heap.Limit(kValidationMemory, kValidationAllocations,
                        reinterpret_cast<uintptr_t>(__builtin_frame_address(0)), kValidationStack);
        validator.Reset();
        BudgetedSink sink(validator, box->heap);
        valid = AcceptValue(*doc, sink, scratch->accept);
        box->heap.Unlimit();
        if (!valid) {
          const char* keyword = validator.GetInvalidSchemaKeyword();
          // RapidJSON 1.1 names an array item past a tuple that allows none "items"; later
          // releases, and so the open-source module, name it by its keyword.
          if (keyword != nullptr && std::strcmp(keyword, "items") == 0) keyword = "additionalItems";
          PutText(out, "invalid \"");
          PutText(out, keyword != nullptr ? keyword : "");
          PutText(out, "\" in docuement at pointer \"");
          PutUriFragment(out, validator.GetInvalidDocumentPointer());
          out.Put('"');
        }
        validator.Reset();
      } catch (const LimitReached&) {
        box->Abandon();
        box->heap.Unlimit();
        valid = false;
        PutText(out, kTooComplex);
      } catch (...) {
        box->Abandon();
        box->heap.Unlimit();
        throw;
      }
      return true;
    });
    if (ok && !valid) lua_pushlstring(L, scratch->out.GetString(), scratch->out.GetSize());
  }
  if (!ok) return luaL_error(L, "%s", failure.text);
  lua_pushboolean(L, valid);
  if (valid) return 1;
  lua_insert(L, -2);  // false, message
  return 2;
}

int ValidatorGc(lua_State* L) {
  CollectCell<ValidatorBox>(L, kSchemaValidatorMetaName);
  return 0;
}

const luaL_Reg kValidatorMethods[] = {
    {"validate", ValidatorValidate},
    {"__gc", ValidatorGc},
    {nullptr, nullptr},
};

}  // namespace

void RegisterSchemaTypes(lua_State* L, int first) {
  RegisterType(L, kSchemaDocumentMetaName, kSchemaDocumentMethods, first);
  RegisterType(L, kSchemaValidatorMetaName, kValidatorMethods, first);
}

// SchemaDocument([text | table | Document]): a compiled schema; without an argument, or from
// text that does not parse, one that accepts everything. A schema that RapidJSON cannot handle
// is refused with an error.
int NewSchemaDocument(lua_State* L) {
  const int type = lua_type(L, 1);
  rj::Document* from = nullptr;
  if (type == LUA_TUSERDATA)
    from = CheckDocument(L, 1);
  else if (type != LUA_TNONE && type != LUA_TSTRING && type != LUA_TTABLE)
    return luaL_typeerror(L, 1, "none, string, table or rapidjson.Document");
  SchemaBox* box = PushCell<SchemaBox>(L, kSchemaDocumentMetaName, 0);
  const int result = lua_gettop(L);
  Failure failure;
  bool ok = false;
  {
    ScratchLease scratch(L);
    ok = Guarded(failure, [&] {
      if (type == LUA_TSTRING) {
        size_t length = 0;
        const char* text = lua_tolstring(L, 1, &length);
        Failure ignored;
        ParseDocument(*scratch, box->source, text, length, 0, ignored);
      } else if (type == LUA_TTABLE) {
        if (!ConvertInto(L, *scratch, 1, box->source, failure)) return false;
      } else if (from != nullptr) {
        auto copy = [&](rj::Document& d) { return AcceptValue(*from, d, scratch->accept); };
        box->source.Populate(copy);
      }
      if (!SchemaChecker(box->source, failure).Run()) return false;
      try {
        box->schema.emplace(box->source, nullptr, &box->heap);
      } catch (...) {
        box->heap.ReleaseAll();  // what the failed compilation left
        throw;
      }
      return true;
    });
  }
  if (!ok) return luaL_error(L, "%s", failure.text);
  lua_pushvalue(L, result);
  return 1;
}

// SchemaValidator(schemaDocument): validates documents against the schema, which it keeps alive.
int NewSchemaValidator(lua_State* L) {
  SchemaBox* schema = CheckCell<SchemaBox>(L, 1, kSchemaDocumentMetaName);
  luaL_argcheck(L, schema->schema.has_value(), 1, "incomplete rapidjson.SchemaDocument");
  ValidatorBox* box = PushCell<ValidatorBox>(L, kSchemaValidatorMetaName, 1);
  lua_pushvalue(L, 1);
  lua_setiuservalue(L, -2, 1);
  box->Build(*schema->schema);
  return 1;
}

}  // namespace lua_rapidjson
