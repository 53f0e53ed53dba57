/*
 * Keeps an ownership tree: a component built with an owner appends itself to the owner's list, and
 * destroying a component first deletes everything it owns, newest first, then takes itself out of
 * its owner's list.
 */
#include "base/classes.h"

#include <algorithm>

#include "base/sysutils.h"

TComponent::TComponent(TComponent* AOwner) : FOwner(AOwner) {
  if (FOwner) FOwner->Insert(this);
}

TComponent::~TComponent() {
  DestroyComponents();
  if (FOwner) FOwner->Remove(this);
}

TComponent* TComponent::Components(int Index) const {
  if (Index < 0 || Index >= ComponentCount()) ThrowListIndexError(Index);
  return FComponents[static_cast<size_t>(Index)];
}

void TComponent::DestroyComponents() {
  while (!FComponents.empty()) {
    TComponent* last = FComponents.back();
    FComponents.pop_back();
    last->FOwner = nullptr;  // it must not look for itself in our list any more
    delete last;
  }
}

void TComponent::Insert(TComponent* AComponent) {
  FComponents.push_back(AComponent);
}

void TComponent::Remove(TComponent* AComponent) {
  auto it = std::find(FComponents.begin(), FComponents.end(), AComponent);
  // Removing a component that is not in the list changes nothing.
  if (it != FComponents.end()) FComponents.erase(it);
}
