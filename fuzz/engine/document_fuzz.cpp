// Scene and template documents from arbitrary text: loaded as a scene through the scene loader,
// read as a template and, when it checks out, instantiated and destroyed again. Everything must
// fail cleanly or build; nothing may crash or leak. The component types are the scene tests' own
// (a behaviour with a field of every kind, a plain component, a transform type).
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "engine/engine.h"
#include "engine/scene_document.h"
#include "tests/engine_scene/scene_components.h"

namespace {

struct World {
  World() {
    loader = eng::SceneDocumentLoader::Install(engine);
    loader->AddDocument("Empty", R"({"objects": []})");
  }
  eng::Engine engine;
  std::shared_ptr<eng::SceneDocumentLoader> loader;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static World* world = new World();  // kept for the whole run
  const std::string text(reinterpret_cast<const char*>(data), size);

  world->loader->AddDocument("Doc", text);
  world->engine.scenes().LoadScene("Doc");
  world->engine.Step(1.0 / 60);
  world->engine.scenes().LoadScene("Empty");

  if (auto tmpl = eng::ObjectTemplate::FromJson(text, "fuzz"))
    if (auto copy = eng::Instantiate(tmpl)) eng::Object::DestroyImmediate(copy);
  world->engine.Step(1.0 / 60);
  // Fields hold objects by shared_ptr: a document can make cycles, which the tests' holders break.
  scenetest::Holder::BreakCycles();
  return 0;
}
