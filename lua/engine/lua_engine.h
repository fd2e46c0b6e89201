// The engine's basic types for scripts, the first user of the binder:
//
//   Object        name, GetInstanceID(); Object.Destroy(obj [, delay]), DestroyImmediate, DontDestroyOnLoad,
//                 Object.Instantiate(original [, parent [, worldPositionStays]]) and
//                 Object.Instantiate(original, position, rotation [, parent]) of a template or a
//                 live object (also as GameObject.Instantiate)
//   GameObject    GameObject.New(name) / GameObject(name), GameObject.Find(nameOrPath); name, tag,
//                 layer, activeSelf, activeInHierarchy, SetActive, transform, GetComponent(typeName),
//                 GetComponents(typeName), AddComponent(typeName), SendMessage(method [, arg]),
//                 BroadcastMessage(method [, arg])
//   Component     gameObject, transform, name, tag, enabled (read), isActiveAndEnabled, GetComponent,
//                 SendMessage
//   Behaviour     enabled (read and write)
//   Transform     parent (read and write), SetParent(p [, worldPositionStays]), childCount,
//                 GetChild(i) (0-based), Find(path), root, localPosition, position, localScale,
//                 lossyScale, localEulerAngles, eulerAngles, localRotation, rotation, sibling index,
//                 TransformPoint, InverseTransformPoint
//   Time          deltaTime, unscaledDeltaTime, fixedDeltaTime, time, unscaledTime,
//                 realtimeSinceStartup, timeScale, frameCount, maximumDeltaTime, inFixedTimeStep
//   Application   platform, version, dataPath, persistentDataPath, streamingAssetsPath,
//                 targetFrameRate, isEditor, isMobilePlatform, isPlaying, internetReachability,
//                 OpenURL(url), Quit([code]); the tables RuntimePlatform and NetworkReachability
//   Debug         Log, LogWarning, LogError (any values, joined by spaces, through eng::Log)
//   Vector2, Vector3, Vector4, Quaternion, Color, Rect: the value types, as tables with metatables
//                 (arithmetic, comparison, magnitude, normalized, Dot, Cross, Lerp, Euler...)
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/object.h"
#include "lua/binder/binder.h"

namespace lua {

// Registers everything above with the binder.
void OpenEngine(Binder& binder);

// Engine types beyond OpenEngine: PlayerPrefs, media (TextAsset, Texture2D, Sprite, AudioClip),
// Resources, AssetBundle, WebRequest, Collider and the raised events, SceneManager.
void OpenEngineExtras(Binder& binder);

// Component types that scripts may add by name with GameObject:AddComponent(typeName).
// Any thread; a later registration of the same name replaces the earlier one.
using ComponentFactory = std::function<std::shared_ptr<eng::Component>()>;
void RegisterComponentType(const std::string& typeName, ComponentFactory factory);
std::vector<std::string> RegisteredComponentTypes();
// Adds a new component of a registered type; throws std::runtime_error for an unknown type.
std::shared_ptr<eng::Component> AddComponentByName(eng::GameObject& go, const std::string& typeName);

}  // namespace lua
