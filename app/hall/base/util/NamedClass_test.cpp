/*
 * Looks names up through pointers to a base that knows nothing of NamedClass, so the lookup has to
 * cast across to it at run time.
 */
#include "app/hall/base/util/NamedClass.h"

#include <gtest/gtest.h>

namespace hall {
namespace {

// The virtual destructor makes Node polymorphic, which the dynamic_cast in classNameOf requires of
// its argument's type.
struct Node {
  virtual ~Node() = default;
};
struct SceneBase : Node, NamedClass {
  HALL_CLASS_NAME(SceneBase)
};
struct TotalScene : SceneBase {
  HALL_CLASS_NAME(TotalScene)
};
struct DerivedWithoutName : TotalScene {};

TEST(NamedClass, NameOfTheMostDerivedNamedClassThroughAnEngineBase) {
  TotalScene hallScene;
  SceneBase plainScene;
  DerivedWithoutName derived;
  Node bare;
  const Node* running = &hallScene;
  EXPECT_EQ(classNameOf(running), "TotalScene");
  EXPECT_EQ(classNameOf(static_cast<const Node*>(&plainScene)), "SceneBase");
  EXPECT_EQ(classNameOf(static_cast<const Node*>(&derived)), "TotalScene");  // takes its base's name
  EXPECT_EQ(classNameOf(&bare), "");
  EXPECT_EQ(classNameOf(static_cast<const Node*>(nullptr)), "");
}

}  // namespace
}  // namespace hall
