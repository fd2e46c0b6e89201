// Component types the scene-document tests register.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/component_registry.h"
#include "engine/engine.h"
#include "tests/engine_core/engine_probe.h"

namespace scenetest {

// Where the components below journal their lifecycle ("<label>.Awake" ...), when set.
extern engtest::Journal* gJournal;

enum class Mode { Slow = 0, Fast = 1, Reverse = 7 };

// A behaviour with a field of every kind.
class Holder : public eng::Behaviour {
 public:
  Holder();
  ~Holder() override;
  std::string_view TypeName() const override { return "Holder"; }

  std::string label;
  bool flag = false;
  int count = 0;
  int64_t big = 0;
  uint8_t small = 0;
  float speed = 0;
  double ratio = 0;
  eng::Vector2 v2{};
  eng::Vector3 v3{};
  eng::Vector4 v4{};
  eng::Quaternion q{};
  eng::Color color{};
  eng::Rect rect{};
  Mode mode = Mode::Slow;
  int netType = 0;  // an integer with value names
  std::shared_ptr<eng::GameObject> target;
  std::weak_ptr<Holder> peer;
  std::shared_ptr<eng::Component> anyComponent;
  std::vector<int> numbers;
  std::vector<std::string> words;
  std::vector<Mode> modes;
  std::vector<std::shared_ptr<eng::GameObject>> targets;

  // What the object looked like when Awake ran.
  std::string seenAtAwake;

  void Awake() override;
  void OnEnable() override { Note("OnEnable"); }
  void Start() override { Note("Start"); }
  void OnDisable() override { Note("OnDisable"); }
  void OnDestroy() override { Note("OnDestroy"); }

  static int live;
  // Clears every holder's shared references. The fields hold objects by shared_ptr, so holders
  // that point at each other's objects keep a destroyed scene alive in a cycle; tests call this
  // after their engine is gone.
  static void BreakCycles();

 private:
  void Note(const std::string& what) {
    if (gJournal) gJournal->Add(label + "." + what);
  }
};

// A plain component (no enabled flag) with one field.
class Marker : public eng::Component {
 public:
  std::string_view TypeName() const override { return "Marker"; }
  std::string text;
};

// Never registered.
class Unregistered : public eng::Behaviour {
 public:
  std::string_view TypeName() const override { return "Unregistered"; }
};

// A transform type with a field.
class SizedTransform : public eng::Transform {
 public:
  std::string_view TypeName() const override { return "SizedTransform"; }
  eng::Vector2 size{};
};

// Declare first in a fixture: breaks the holders' reference cycles once everything else is gone.
struct CycleBreaker {
  ~CycleBreaker() { Holder::BreakCycles(); }
};

}  // namespace scenetest
