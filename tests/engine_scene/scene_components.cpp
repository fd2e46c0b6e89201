#include "tests/engine_scene/scene_components.h"

#include <set>

namespace scenetest {

engtest::Journal* gJournal = nullptr;
int Holder::live = 0;

namespace {
std::set<Holder*>& AllHolders() {
  static std::set<Holder*> all;
  return all;
}
}  // namespace

Holder::Holder() {
  ++live;
  AllHolders().insert(this);
}

Holder::~Holder() {
  --live;
  AllHolders().erase(this);
}

void Holder::BreakCycles() {
  std::vector<std::shared_ptr<eng::Object>> keep;  // the resets below may free holders
  for (Holder* h : std::set<Holder*>(AllHolders())) {
    if (AllHolders().count(h) == 0) continue;
    keep.push_back(h->target);
    keep.push_back(h->anyComponent);
    for (auto& t : h->targets) keep.push_back(t);
    h->target.reset();
    h->anyComponent.reset();
    h->targets.clear();
  }
}

namespace {
std::string NameOf(const std::shared_ptr<eng::GameObject>& go) { return go ? go->name() : "null"; }
}  // namespace

void Holder::Awake() {
  auto p = peer.lock();
  seenAtAwake = "target=" + NameOf(target) + " peer=" + (p ? p->label : "null") +
                " peerCount=" + (p ? std::to_string(p->count) : "-") +
                " children=" + std::to_string(transform().childCount());
  Note("Awake");
}

}  // namespace scenetest

using scenetest::Holder;
using scenetest::Mode;

ENG_REGISTER_COMPONENT(Holder, "Holder") {
  type.Field("label", &Holder::label);
  type.Field("flag", &Holder::flag);
  type.Field("count", &Holder::count);
  type.Field("big", &Holder::big);
  type.Field("small", &Holder::small);
  type.Field("speed", &Holder::speed);
  type.Field("ratio", &Holder::ratio);
  type.Field("v2", &Holder::v2);
  type.Field("v3", &Holder::v3);
  type.Field("v4", &Holder::v4);
  type.Field("q", &Holder::q);
  type.Field("color", &Holder::color);
  type.Field("rect", &Holder::rect);
  type.Field("mode", &Holder::mode, {{"Slow", 0}, {"Fast", 1}, {"Reverse", 7}});
  type.Field("netType", &Holder::netType, {{"net_Test_In", 0}, {"net_Test_Out", 1}, {"net_Official", 2}});
  type.Field("target", &Holder::target);
  type.Field("peer", &Holder::peer);
  type.Field("anyComponent", &Holder::anyComponent);
  type.Field("numbers", &Holder::numbers);
  type.Field("words", &Holder::words);
  type.Field("modes", &Holder::modes, {{"Slow", 0}, {"Fast", 1}, {"Reverse", 7}});
  type.Field("targets", &Holder::targets);
  // A property through functions: the count doubled.
  type.Property<int>(
      "doubled", [](const Holder& h) { return h.count * 2; }, [](Holder& h, int v) { h.count = v / 2; });
}

ENG_REGISTER_COMPONENT(scenetest::Marker, "Marker") { type.Field("text", &scenetest::Marker::text); }

static const bool kSizedRegistered = eng::RegisterTransform<scenetest::SizedTransform>(
    "SizedTransform", [](eng::ComponentType<scenetest::SizedTransform>& t) { t.Field("size", &scenetest::SizedTransform::size); });
