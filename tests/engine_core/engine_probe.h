// Test helpers for the engine: a journal of lifecycle calls and a probe behaviour that writes to it.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/engine.h"

namespace engtest {

struct Journal {
  std::vector<std::string> lines;
  void Add(std::string line) { lines.push_back(std::move(line)); }
  std::vector<std::string> Take() {
    auto out = std::move(lines);
    lines.clear();
    return out;
  }
};

// A behaviour that journals "<label>.<Callback>" and runs an optional hook in each callback.
class Probe : public eng::Behaviour {
 public:
  Probe(Journal& journal, std::string label, uint32_t frameCallbacks = eng::kCallAllFrame)
      : journal_(journal), label_(std::move(label)) {
    SetFrameCallbacks(frameCallbacks);
  }
  std::string_view TypeName() const override { return "Probe"; }

  std::function<void(Probe&)> onAwake, onEnable, onStart, onUpdate, onLateUpdate, onFixedUpdate, onDisable, onDestroy;

  void Awake() override { Note("Awake", onAwake); }
  void OnEnable() override { Note("OnEnable", onEnable); }
  void Start() override { Note("Start", onStart); }
  void Update() override { Note("Update", onUpdate); }
  void LateUpdate() override { Note("LateUpdate", onLateUpdate); }
  void FixedUpdate() override { Note("FixedUpdate", onFixedUpdate); }
  void OnDisable() override { Note("OnDisable", onDisable); }
  void OnDestroy() override { Note("OnDestroy", onDestroy); }
  void OnApplicationPause(bool paused) override { journal_.Add(label_ + (paused ? ".Pause" : ".Resume")); }
  bool OnMessage(std::string_view method, const eng::Value& arg) override {
    if (method != "Ping") return false;
    journal_.Add(label_ + ".Ping(" + arg.ToString() + ")");
    return true;
  }

  Journal& journal() { return journal_; }
  const std::string& label() const { return label_; }

 private:
  void Note(const char* what, const std::function<void(Probe&)>& hook) {
    journal_.Add(label_ + "." + what);
    if (hook) hook(*this);
  }
  Journal& journal_;
  std::string label_;
};

}  // namespace engtest
