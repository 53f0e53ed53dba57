/*
 * Checks that a TComponent given an owner is listed by it and is destroyed along with it, with
 * Probe destructors recording the order.
 */
#include "base/classes.h"

#include <gtest/gtest.h>

#include <vector>

#include "base/sysutils.h"

namespace {

// Shared by every test here, so each test clears it before use.
std::vector<std::string> freed;

class Probe : public TComponent {
 public:
  Probe(TComponent* owner, const std::string& name) : TComponent(owner) { SetName(name); }
  ~Probe() override { freed.push_back(Name()); }
};

TEST(TComponent, OwnerFreesWhatItOwnsNewestFirst) {
  freed.clear();
  {
    Probe root(nullptr, "root");
    auto* a = new Probe(&root, "a");
    new Probe(a, "a1");
    new Probe(&root, "b");
    EXPECT_EQ(root.ComponentCount(), 2);
    EXPECT_EQ(root.Components(0), a);
    EXPECT_EQ(a->Owner(), &root);
  }
  // Probe's destructor body runs before TComponent's frees the owned ones, so root comes first,
  // then b before a (newest first), and a before its own a1.
  EXPECT_EQ(freed, (std::vector<std::string>{"root", "b", "a", "a1"}));
}

TEST(TComponent, FreedComponentLeavesItsOwner) {
  freed.clear();
  Probe root(nullptr, "root");
  auto* a = new Probe(&root, "a");
  new Probe(&root, "b");
  delete a;
  ASSERT_EQ(root.ComponentCount(), 1);
  EXPECT_EQ(root.Components(0)->Name(), "b");
  EXPECT_THROW(root.Components(1), EListError);
}

TEST(TComponent, BareComponentHasNoOwner) {
  TComponent bare(nullptr);
  EXPECT_EQ(bare.Owner(), nullptr);
  EXPECT_EQ(bare.ComponentCount(), 0);
}

}  // namespace
