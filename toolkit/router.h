// The router component: asks the home router to forward a listening TCP port to this computer
// (NAT-PMP first, then UPnP IGD), keeps the forwarding while it is wanted and takes it back.
// The router's calls block, so they run on a thread of the component's own; the outcome arrives
// on the UI thread, from the event loop (also a modal run's), inside the handler guard.
// Implemented in toolkit/router/router_port.cpp, over the session of toolkit/router/session.h.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "base/classes.h"
#include "toolkit/router_result.h"

using TRouterResultEvent = std::function<void(TObject* Sender, const router::TResult& Result)>;

class TRouterPort : public TComponent {
 public:
  // The user hears something within this time of Open, whatever the router does.
  static constexpr int AnswerWithinMs = 4500;

  explicit TRouterPort(TComponent* AOwner);
  // Takes the forwarding back before it returns: from now on nothing more is asked for, and what
  // the router granted, also to a request still under way, is deleted first. A router that stops
  // answering is waited for at most about ten seconds; a worker that holds nothing, not at all.
  ~TRouterPort() override;

  // Asks for Port (the same port outside); what was asked before is taken back first. OnResult
  // follows with the outcome, and again whenever a renewal changes what the user was told.
  void Open(uint16_t Port);
  // Takes the forwarding back, without waiting; nothing more is reported for it.
  void Close();
  // Since Open, until Close.
  bool Active() const;

  TRouterResultEvent OnResult;

  struct Impl;

 private:
  std::unique_ptr<Impl> d;
};
