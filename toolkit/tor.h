// The Tor component: runs a tor process of the program's own, for onion services and for
// connections to onion addresses. Its configuration goes into a fresh private directory (mode
// 700) that holds tor's data as well; tor is reached through its control port on 127.0.0.1,
// authenticated with the cookie in that directory (SAFECOOKIE: the cookie itself is never sent).
// Every event arrives on the UI thread, from the event loop (also a modal run's), inside the
// handler guard. Stop, and the component's end, stop tor and remove the directory; should the
// program die, tor ends by itself (it watches the program's process and its control connection).
// Implemented in toolkit/tor/: tor_service.cpp (TTorService) and onion_address.cpp (IsOnionHost,
// IsOnionAddress).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "base/classes.h"

// What went wrong; every one but tpOnion stops tor.
enum class TTorProblem : uint8_t {
  tpNoProgram,    // no tor program on this computer
  tpNotStarted,   // tor ended before its control port answered (Detail: its last words)
  tpNoBootstrap,  // not bootstrapped within BootstrapSeconds
  tpEnded,        // tor ended on its own after starting
  tpControl,      // the control port refused us
  tpOnion         // the onion service could not be added (Detail: tor's reason)
};

using TTorProgressEvent =
    std::function<void(TObject* Sender, int Percent, const std::string& Summary)>;
using TTorOnionEvent =
    std::function<void(TObject* Sender, const std::string& Address, uint16_t Port)>;
using TTorErrorEvent =
    std::function<void(TObject* Sender, TTorProblem Problem, const std::string& Detail)>;

// A host name that names an onion service ("….onion", any case); whether it is a valid one is
// IsOnionAddress's question.
bool IsOnionHost(const std::string& Host);
// A version 3 onion address: 56 characters of base32 (the key, its checksum, version 3), then
// ".onion"; a subdomain before them is allowed, as tor allows it.
bool IsOnionAddress(const std::string& Host);

class TTorService : public TComponent {
 public:
  // The lines added to every configuration written (`nuvak --tor-config FILE`: bridges,
  // another network), and the time that bootstrapping may take; for the whole program.
  static void SetUserConfig(std::string Lines);
  static void SetBootstrapSeconds(int Seconds);
  static int BootstrapSeconds();
  static constexpr int DefaultBootstrapSeconds = 120;

  explicit TTorService(TComponent* AOwner);
  // Stops tor and removes its directory; waits for every tor still ending, at most about two
  // seconds.
  ~TTorService() override;

  // Starts tor, unless it runs already; OnProgress follows while it bootstraps, then OnReady
  // (at once, queued, when it is ready already), or OnError.
  void Start();
  // Stops tor and removes its directory; nothing more is reported. Nothing waits: tor is asked
  // to end (killed when it has not within a second and a half) and its directory goes once it
  // has.
  void Stop();
  // Stops it after Ms, so that what was just sent through it (a clean close) still goes; a
  // Start before then keeps it running.
  void StopSoon(int Ms);
  // Since Start, until Stop or an error that stopped it.
  bool Running() const;
  // A tor that was stopped has not yet ended, or its directory is not yet removed.
  bool Stopping() const;
  // Bootstrapped, and its SOCKS port known.
  bool Ready() const;
  // Tor's SOCKS port on 127.0.0.1, once ready; 0 before.
  uint16_t SocksPort() const;

  // Wants an ephemeral onion service (a new key, discarded by tor: nothing is stored) whose
  // VirtualPort leads to 127.0.0.1:LocalPort; added once tor is ready, then OnOnion once its
  // descriptor has reached the network (or 30 s after it was added, whichever is first). What
  // was wanted before is removed first.
  void AddOnion(uint16_t VirtualPort, uint16_t LocalPort);
  void RemoveOnion();
  // Wanted, since AddOnion until RemoveOnion or Stop.
  bool OnionWanted() const;

  TTorProgressEvent OnProgress;
  std::function<void(TObject* Sender)> OnReady;
  TTorOnionEvent OnOnion;  // "<56 characters>.onion" and the virtual port
  TTorErrorEvent OnError;

  struct Impl;

 private:
  std::unique_ptr<Impl> d;
};
