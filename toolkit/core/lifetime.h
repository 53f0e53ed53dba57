// Lets a call that runs later, from the event loop, find out whether the object it was made for
// still lives; inside the toolkit only.
#pragma once

#include <memory>

namespace tk {

// Held by the object; ends with it.
class Lifetime {
 public:
  // Taken along by the later call.
  class Observer {
   public:
    bool Ended() const { return FToken.expired(); }

   private:
    friend class Lifetime;
    explicit Observer(std::weak_ptr<const char> Token) : FToken(std::move(Token)) {}
    std::weak_ptr<const char> FToken;
  };

  Lifetime() = default;
  Lifetime(const Lifetime&) = delete;
  Lifetime& operator=(const Lifetime&) = delete;

  Observer Observe() const { return Observer(FToken); }

 private:
  std::shared_ptr<const char> FToken = std::make_shared<const char>();
};

}  // namespace tk
