// The scene component on which the SDK runs: its start step and its per-frame step run the SDK's
// queued work, finished service calls and timers. The app derives its hosting component from it and
// hands it to the SDK through the configuration provider.
#pragma once

#include "engine/object.h"

namespace pemvo {

class PemvoComponentBase : public eng::Behaviour {
 public:
  PemvoComponentBase() { SetFrameCallbacks(eng::kCallUpdate); }
  ~PemvoComponentBase() override;
  std::string_view TypeName() const override { return "PemvoComponentBase"; }

  void Awake() override;
  void Start() override;
  void Update() override;
  void OnDestroy() override;
};

}  // namespace pemvo
