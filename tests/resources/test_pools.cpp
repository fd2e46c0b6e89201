// Object pools: sizes, growth, the last resting copy, wrong pools and double returns.
#include <gtest/gtest.h>

#include "engine/engine.h"
#include "resources/LoopScrollResourceManager.h"
#include "tests/support/log_capture.h"

using script::LoopScrollResourceManager;
using script::PoolInflationType;
using script::PoolObject;

namespace {

class Pools : public ::testing::Test {
 protected:
  void SetUp() override {
    item_ = eng::GameObject::Create("Item");
    eng::GameObject::Create("Label")->transform().SetParent(&item_->transform(), false);
    mgr_ = LoopScrollResourceManager::Instance();
  }
  eng::Engine engine_;
  std::shared_ptr<eng::GameObject> item_;
  std::shared_ptr<LoopScrollResourceManager> mgr_;
};

TEST_F(Pools, RegistryLivesOnItsOwnObject) {
  EXPECT_EQ(LoopScrollResourceManager::Instance(), mgr_);
  auto go = mgr_->gameObjectPtr();
  EXPECT_EQ(go->name(), "ResourceManager");
  EXPECT_EQ(go->transform().localPosition().x, 9999999.0f);
  EXPECT_EQ(go->scene(), &engine_.scenes().dontDestroyScene());
}

TEST_F(Pools, InitPoolMakesSizePlusOneRestingCopies) {
  mgr_->InitPool(item_, 5, PoolInflationType::INCREMENT);
  auto& pool = *mgr_->poolDict().at("Item");
  EXPECT_EQ(pool.availableCount(), 6);
  ASSERT_TRUE(pool.rootObj());
  EXPECT_EQ(pool.rootObj()->name(), "ItemPool");
  EXPECT_EQ(pool.rootObj()->transform().childCount(), 6);
  EXPECT_EQ(pool.rootObj()->transform().parent(), &mgr_->transform());
  auto child = pool.rootObj()->transform().GetChild(0)->gameObjectPtr();
  EXPECT_FALSE(child->activeSelf());
  EXPECT_EQ(child->name(), "Item");
  EXPECT_EQ(child->transform().childCount(), 1);
  EXPECT_TRUE(child->GetComponent<PoolObject>()->isPooled);
  // A second InitPool changes nothing.
  mgr_->InitPool(item_, 50, PoolInflationType::DOUBLE);
  EXPECT_EQ(pool.availableCount(), 6);
  EXPECT_EQ(pool.inflationType(), PoolInflationType::INCREMENT);
  mgr_->InitPool(item_, 0, PoolInflationType::INCREMENT);
  auto other = eng::GameObject::Create("Other");
  mgr_->InitPool(other, 0);
  EXPECT_EQ(mgr_->poolDict().at("Other")->availableCount(), 2);
}

TEST_F(Pools, HandsOutAndGrows) {
  mgr_->InitPool(item_, 1, PoolInflationType::INCREMENT);  // 2 resting
  auto& pool = *mgr_->poolDict().at("Item");
  auto a = mgr_->GetObjectFromPool(item_, true, 0);
  ASSERT_TRUE(a);
  EXPECT_TRUE(a->activeSelf());
  EXPECT_FALSE(a->GetComponent<PoolObject>()->isPooled);
  EXPECT_EQ(pool.availableCount(), 1);
  // One resting copy left: the pool grows by one before handing it out.
  auto b = mgr_->GetObjectFromPool(item_, false, 0);
  ASSERT_TRUE(b);
  EXPECT_FALSE(b->activeSelf());
  EXPECT_EQ(pool.availableCount(), 1);
  EXPECT_EQ(pool.objectsInUse(), 2);
}

TEST_F(Pools, DoubleGrowsByWhatIsInCirculation) {
  mgr_->InitPool(item_, 3, PoolInflationType::DOUBLE);  // 4 resting
  auto& pool = *mgr_->poolDict().at("Item");
  for (int i = 0; i < 3; ++i) mgr_->GetObjectFromPool(item_);
  ASSERT_EQ(pool.availableCount(), 1);
  ASSERT_EQ(pool.objectsInUse(), 3);
  mgr_->GetObjectFromPool(item_);
  EXPECT_EQ(pool.availableCount(), 1 + 4 - 1);
}

TEST_F(Pools, ReturnsToTheRightPoolOnce) {
  mgr_->InitPool(item_, 2);
  auto& pool = *mgr_->poolDict().at("Item");
  auto a = mgr_->GetObjectFromPool(item_);
  const int resting = pool.availableCount();
  a->transform().SetParent(nullptr);
  mgr_->ReturnObjectToPool(a);
  EXPECT_EQ(pool.availableCount(), resting + 1);
  EXPECT_EQ(pool.objectsInUse(), 0);
  EXPECT_FALSE(a->activeSelf());
  EXPECT_EQ(a->transform().parent(), &pool.rootObj()->transform());
  // The same copy again: only the count drops.
  mgr_->ReturnTransformToPool(&a->transform());
  EXPECT_EQ(pool.availableCount(), resting + 1);
  EXPECT_EQ(pool.objectsInUse(), -1);

  // A copy of another pool, given straight to this pool: logged, left alone.
  auto other = eng::GameObject::Create("Other");
  mgr_->InitPool(other, 0);
  auto o = mgr_->GetObjectFromPool(other);
  testsupport::LogCapture log;
  pool.ReturnObjectToPool(o->GetComponent<PoolObject>());
  EXPECT_EQ(log.Count("Trying to add object to incorrect pool Other Item"), 1);
  EXPECT_TRUE(o->activeSelf());

  // Objects that are not pooled, or of an unknown pool, are ignored.
  auto stray = eng::GameObject::Create("Stray");
  mgr_->ReturnObjectToPool(stray);
  stray->AddComponent<PoolObject>()->poolName = "Nobody";
  mgr_->ReturnObjectToPool(stray);
  mgr_->ReturnTransformToPool(nullptr);
  EXPECT_TRUE(stray->activeSelf());
}

TEST_F(Pools, AutoCreateAndMissingPools) {
  auto none = eng::GameObject::Create("NoPool");
  EXPECT_EQ(mgr_->GetObjectFromPool(none, true, 0), nullptr);
  auto made = mgr_->GetObjectFromPool(none, true, 3);
  ASSERT_TRUE(made);
  EXPECT_EQ(mgr_->poolDict().at("NoPool")->inflationType(), PoolInflationType::INCREMENT);
  EXPECT_EQ(mgr_->GetObjectFromPool(nullptr, true, 3), nullptr);
}

}  // namespace
