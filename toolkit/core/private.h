// The one way into the state that the core keeps for a toolkit object; inside the toolkit and its
// tests only.
#pragma once

namespace tk {

// Every toolkit class keeps its state in its private member d and befriends this.
struct PrivateAccess {
  template <class T>
  static typename T::Impl& Of(const T& Object) {
    return static_cast<typename T::Impl&>(*Object.d);
  }
};

// The state of Object, as its own class has it: for a TMemo, a TMemo::Impl.
template <class T>
typename T::Impl& Private(const T* Object) {
  return PrivateAccess::Of(*Object);
}

}  // namespace tk
