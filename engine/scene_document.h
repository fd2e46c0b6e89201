// Scenes and object templates as JSON documents.
//
//   {
//     "objects": [                                  // the root objects (a template has exactly one)
//       {
//         "id": "hub",                              // optional; what references name
//         "name": "GameManager",                    // default "GameObject"
//         "active": true,                           // default true
//         "tag": "Untagged", "layer": 0,            // optional
//         "transform": {                            // optional
//           "position": [0, 0, 0],
//           "rotation": [0, 90, 0],                 // Euler degrees, or a quaternion [x, y, z, w]
//           "scale": [1, 1, 1],
//           "type": "RectTransform", "fields": {}   // a registered transform type and its fields
//         },
//         "components": [
//           {"type": "MainGame", "id": "main", "enabled": true, "fields": {"waitRequestTime": 5}}
//         ],
//         "children": [ ... objects ... ]
//       }
//     ]
//   }
//
// Component types and their fields come from the ComponentRegistry (engine/component_registry.h).
// References are ids of objects or components of the same document. Comments and trailing commas
// are allowed. Unknown keys, types and fields are errors; in a template an unknown component type
// is left out with a warning naming the place (the object is built without it, as the platform
// builds an object whose script is missing).
//
// Nothing is created until the whole document checks out: a document that does not parse, names an
// unknown type or field, a missing id or a value of the wrong kind gives an error naming the source
// and the place (a JSON pointer such as "/objects/2/components/0") and leaves the scene as it was.
// All objects and components of a document exist and every field (references included) is set
// before the first Awake: a scene's objects wake when the scene manager activates the loaded scene;
// a template copy is built with its root inactive and wakes when the root's own active flag is put
// back.
#pragma once

#include <rapidjson/document.h>

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "engine/object.h"
#include "engine/scene.h"

namespace eng {

class Engine;

// A parsed and checked template document: an asset that Instantiate copies.
class ObjectTemplate final : public Object {
 public:
  // Null (with `error` set and logged) when the text does not parse or does not check out.
  // `source` names the document in messages (a file path, an asset name).
  static std::shared_ptr<ObjectTemplate> FromJson(std::string_view json, std::string source, std::string* error = nullptr);
  static std::shared_ptr<ObjectTemplate> FromFile(const std::string& path, std::string* error = nullptr);
  ~ObjectTemplate() override;

  std::string_view TypeName() const override { return "ObjectTemplate"; }
  const std::string& source() const { return source_; }
  const rapidjson::Document& document() const { return *doc_; }

 private:
  ObjectTemplate() = default;
  std::string source_;
  std::shared_ptr<const rapidjson::Document> doc_;
};

// A copy of a template; the copy's root is named after the template's root plus "(Clone)". Placed
// under `parent` (its local position, rotation and scale as in the template), or at the root of
// the active scene. Null (error logged, and in `error`) when it cannot be built; nothing is left.
std::shared_ptr<GameObject> Instantiate(const ObjectTemplate& tmpl, Transform* parent = nullptr, std::string* error = nullptr);
std::shared_ptr<GameObject> Instantiate(const std::shared_ptr<ObjectTemplate>& tmpl, Transform* parent = nullptr,
                                        std::string* error = nullptr);
// The same straight from a template document's text.
std::shared_ptr<GameObject> InstantiateJson(std::string_view json, std::string_view source, Transform* parent = nullptr,
                                            std::string* error = nullptr);
// A copy of a live object and its children: every registered field is copied; references to
// objects inside the copied tree point into the copy, references to anything else stay as they
// are. Every component must be of a registered type (else null, nothing created).
std::shared_ptr<GameObject> Instantiate(const std::shared_ptr<GameObject>& original, Transform* parent = nullptr,
                                        std::string* error = nullptr);

// A copy of whatever scripts instantiate: a template, a live object, or a component's object.
// Null (error logged, and in `error`) for anything else.
std::shared_ptr<GameObject> InstantiateObject(const std::shared_ptr<Object>& original, Transform* parent = nullptr,
                                              std::string* error = nullptr);

// Writes objects (and their children) as a document; references to objects outside them are null.
std::string WriteDocument(const std::vector<std::shared_ptr<GameObject>>& roots, bool pretty = true);

// While a document sets a field, the place of that field ("Prefab/Dialog.prefab: /objects/0/
// components/1/fields/sprite"); empty at any other time. A component that cannot use a value it is
// given (a missing picture, an unknown font) names this place in its log line.
std::string CurrentFieldPlace();

// Builds a scene document's objects into the scene being loaded. Used by SceneDocumentLoader; call
// it only from a SceneLoader run by the SceneManager.
bool BuildSceneDocument(std::string_view json, const std::string& source, Scene& scene, std::string& error);

// The scene loader: scene "<name>" is the document "<folder>/<name>.json", or a document registered
// in memory under that name (those come first). Scene names are relative paths without "..".
class SceneDocumentLoader : public std::enable_shared_from_this<SceneDocumentLoader> {
 public:
  // Creates a loader and installs it on the engine's scene manager (which keeps it alive).
  static std::shared_ptr<SceneDocumentLoader> Install(Engine& engine, std::string folder = {});

  void SetFolder(std::string folder);
  std::string folder() const;
  void AddDocument(std::string name, std::string json);
  void RemoveDocument(const std::string& name);

  // The SceneLoader itself.
  bool Load(const std::string& name, Scene& scene, std::string& error);

 private:
  mutable std::mutex mutex_;
  std::string folder_;
  std::map<std::string, std::string, std::less<>> documents_;
};

}  // namespace eng
