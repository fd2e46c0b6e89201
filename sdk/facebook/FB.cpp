#include "sdk/facebook/FB.h"

#include "engine/log.h"
#include "engine/main_thread.h"

namespace facebook {
namespace {
struct State {
  bool initialized = false;
  bool initSucceeds = true;
  int activations = 0;
  FB::HideDelegate onHide;
  int generation = 0;
};
State& S() {
  static State s;
  return s;
}
}  // namespace

bool FB::IsInitialized() { return S().initialized; }

void FB::Init(InitDelegate onInitComplete, HideDelegate onHide) {
  S().onHide = std::move(onHide);
  const int generation = S().generation;
  eng::MainThread::Post([done = std::move(onInitComplete), generation] {
    if (generation != S().generation) return;  // reset in between
    S().initialized = S().initSucceeds;
    if (done) done();
  });
}

void FB::ActivateApp() {
  if (!S().initialized) {
    eng::Log::Warning("[facebook] ActivateApp before the SDK is initialised: ignored");
    return;
  }
  ++S().activations;
}

int FB::activationCount() { return S().activations; }
void FB::SetInitSucceeds(bool succeeds) { S().initSucceeds = succeeds; }

void FB::SimulateHide(bool isGameShown) {
  if (auto h = S().onHide) h(isGameShown);
}

void FB::ResetForTests() {
  const int generation = S().generation + 1;
  S() = State();
  S().generation = generation;
}

}  // namespace facebook
