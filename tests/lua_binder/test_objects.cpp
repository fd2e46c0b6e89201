// Engine objects as userdata: most-derived class, identity, and destroyed objects reading as null.
#include <memory>

#include "engine/engine.h"
#include "engine/object.h"
#include "tests/lua_binder/fixture.h"

namespace {

using bindtest::BinderTest;

struct Mover : eng::Behaviour {
  std::string_view TypeName() const override { return "Mover"; }
  int speed = 3;
  int Boost(int by) { return speed += by; }
};
// Not bound: reaches scripts as its deepest bound base.
struct HiddenMover : Mover {
  std::string_view TypeName() const override { return "HiddenMover"; }
};

class BindObjectTest : public BinderTest {
 protected:
  eng::Engine engine;

  void SetUp() override {
    binder.Class<eng::Object>("Object")
        .Property<&eng::Object::name>("name")
        .Static<[](std::shared_ptr<eng::Object> o) { eng::Object::Destroy(o); }>("Destroy");
    binder.Class<eng::GameObject>("GameObject")
        .Method<&eng::GameObject::SetActive>("SetActive")
        .Property<&eng::GameObject::transformPtr>("transform")
        .Static<[](std::string name) { return eng::GameObject::Create(std::move(name)); }>("New")
        .Static<[](std::shared_ptr<eng::GameObject> go) { return go == nullptr; }>("ReceivesNull");
    binder.Class<eng::Component>("Component").Property<&eng::Component::gameObjectPtr>("gameObject");
    binder.Class<eng::Behaviour>("Behaviour").Base<eng::Component>();
    binder.Class<eng::Transform>("Transform").Base<eng::Component>().Property<&eng::Transform::childCount>("childCount");
    binder.Class<Mover>("Mover").Base<eng::Behaviour>().Property<&Mover::speed>("speed").Method<&Mover::Boost>("Boost");
  }
};

TEST_F(BindObjectTest, PushedAsTheMostDerivedBoundClass) {
  auto go = eng::GameObject::Create("hero");
  std::shared_ptr<eng::Component> mover = go->AddComponent<Mover>();
  std::shared_ptr<eng::Component> hidden = go->AddComponent<HiddenMover>();
  std::shared_ptr<eng::Object> transform = go->transformPtr();
  binder.SetGlobal("m", mover);
  binder.SetGlobal("h", hidden);
  binder.SetGlobal("t", transform);
  binder.SetGlobal("v", eng::Value(std::static_pointer_cast<eng::Object>(go)));
  auto r = Run("return tostring(m), tostring(h), tostring(t), tostring(v), m:Boost(2), h.speed, t.childCount, m.gameObject.name");
  ASSERT_EQ(r.size(), 8u);
  EXPECT_EQ(r[0].AsText(), "hero (Mover)");  // a component is named after its object
  EXPECT_EQ(r[1].AsText(), "hero (Mover)");
  EXPECT_EQ(r[2].AsText(), "hero (Transform)");
  EXPECT_EQ(r[3].AsText(), "hero (GameObject)");
  EXPECT_EQ(r[4].AsInt(), 5);
  EXPECT_EQ(r[5].AsInt(), 3);
  EXPECT_EQ(r[6].AsInt(), 0);
  EXPECT_EQ(r[7].AsText(), "hero");
}

TEST_F(BindObjectTest, OneUserdataPerObject) {
  auto go = eng::GameObject::Create("one");
  binder.SetGlobal("a", go);
  binder.SetGlobal("b", std::static_pointer_cast<eng::Object>(go));
  EXPECT_TRUE(Eval("rawequal(a, b) and rawequal(a.transform.gameObject, a) and a == b").AsBool());
  EXPECT_TRUE(Eval("(function() local set = {} set[a] = 1 return set[a.transform.gameObject] end)()").AsInt() == 1);
  const long before = go.use_count();
  Run("a = nil b = nil");
  FullGc();
  EXPECT_LT(go.use_count(), before);  // the cache holds userdata weakly
  binder.SetGlobal("c", go);
  EXPECT_EQ(Eval("c.name").AsText(), "one");
}

TEST_F(BindObjectTest, DestroyedObjectsReadAsNull) {
  auto go = eng::GameObject::Create("doomed");
  auto mover = go->AddComponent<Mover>();
  binder.SetGlobal("go", go);
  binder.SetGlobal("mv", mover);
  EXPECT_TRUE(Eval("not IsNull(go) and not IsNull(mv) and IsNull(nil) and IsNull() and not IsNull(5)").AsBool());

  Run("Object.Destroy(go)");
  engine.Step(1.0 / 60);
  EXPECT_TRUE(Eval("IsNull(go) and IsNull(mv)").AsBool());
  EXPECT_EQ(Eval("tostring(go)").AsText(), "null");

  const std::string err = RunError("go:SetActive(false)");
  EXPECT_NE(err.find("GameObject.SetActive: attempt to use a destroyed GameObject"), std::string::npos) << err;
  EXPECT_NE(err.find("stack traceback:"), std::string::npos);
  EXPECT_NE(RunError("return mv.speed").find("Mover.speed: attempt to use a destroyed Mover"), std::string::npos);
  EXPECT_NE(RunError("mv.speed = 1").find("Mover.speed: attempt to use a destroyed Mover"), std::string::npos);
  // Pointer parameters receive null for a destroyed object.
  EXPECT_TRUE(Eval("GameObject.ReceivesNull(go) and GameObject.ReceivesNull(nil)").AsBool());
  // It is still the same C++ object: identity holds.
  binder.SetGlobal("again", go);
  EXPECT_TRUE(Eval("rawequal(go, again)").AsBool());
}

TEST_F(BindObjectTest, ObjectsCreatedByScripts) {
  auto r = Run(R"(
    local g = GameObject.New('made')
    g:SetActive(false)
    return g.name, g.transform.gameObject == g
  )");
  ASSERT_EQ(r.size(), 2u);
  EXPECT_EQ(r[0].AsText(), "made");
  EXPECT_TRUE(r[1].AsBool());
  auto found = eng::GameObject::Find("made");
  EXPECT_EQ(found, nullptr);  // inactive objects are not found
}

TEST_F(BindObjectTest, WrongObjectTypeIsAnArgumentError) {
  auto go = eng::GameObject::Create("x");
  binder.SetGlobal("go", go);
  binder.SetGlobal("t", go->transformPtr());
  EXPECT_NE(RunError("t:Boost(1)").find("attempt to call a nil value (method 'Boost')"), std::string::npos);
  EXPECT_NE(RunError("Mover.Boost(go, 1)").find("bad argument #1 to 'Mover.Boost' (Mover expected, got GameObject)"),
            std::string::npos);
  EXPECT_NE(RunError("Mover.Boost(io.stdout, 1)").find("Mover expected, got userdata"), std::string::npos);
}

}  // namespace
