// The other copy of a conversation as a new copy plays it: a plain system socket on 127.0.0.1
// whose bytes go through a connection object of the protocol's own, with its own clock.
#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "cipher/Blowfish.h"
#include "protocol/connection.h"
#include "protocol/old_wire.h"
#include "tests/support/raw_peer.h"

namespace chatpeer {

class SecurePeer {
 public:
  // Side is the side this peer plays. With secure peers only, a connector needs no wait.
  SecurePeer(std::string Password, std::string Nick, proto::TSide Side, bool SecureOnly = true)
      : FPassword(std::move(Password)),
        FNick(std::move(Nick)),
        FConnection(Side, FBlow, "window", {.SecureOnly = SecureOnly},
                    Side == proto::TSide::Listener ? &FGate : nullptr) {}

  uint16_t Listen() { return FPeer.Listen(); }
  bool Accept() {
    if (!FPeer.Accept()) return false;
    Begin();
    return true;
  }
  bool Connect(uint16_t Port, const char* From = rawpeer::FirstLoopback,
               const char* To = rawpeer::FirstLoopback) {
    if (!FPeer.TryConnect(Port, From, To)) return false;
    Begin();
    return true;
  }

  // Handles what has arrived, and the connection's waits.
  void Poll() {
    FPeer.Read();
    if (!FPeer.Received.empty()) {
      Take(FConnection.Receive(FPeer.Received, FPassword, Now()));
      FPeer.Received.clear();
    }
    if (auto due = FConnection.Deadline(); due && *due <= Now())
      Take(FConnection.Tick(FPassword, Now()));
    if (FPeer.Closed && !Ended) {
      Ended = true;
      Take(FConnection.Ended(Now()));
    }
  }
  void Say(const std::string& Text) {
    Take(FConnection.SendLine(proto::ChatLine(FNick, Text), FPassword, Now()));
  }
  // Leaves on purpose: the clean close, then the close.
  void Leave() {
    Take(FConnection.Leave());
    FPeer.Close();
  }
  proto::TChannelKind Kind() const { return FConnection.Kind(); }

  std::vector<std::string> Lines;  // everything shown, in order: messages and notes
  bool Ended = false;

 private:
  static proto::TTime Now() { return std::chrono::steady_clock::now(); }
  void Begin() {
    if (!FBegun) Take(FConnection.Open(FPassword, FNick, Now()));
    FBegun = true;
  }
  void Take(const proto::TStep& Step) {
    for (const auto& line : Step.Lines) Lines.push_back(line.Text);
    if (!Step.Send.empty()) FPeer.Write(Step.Send);
    if (Step.Close) FPeer.Close();
  }

  std::string FPassword, FNick;
  bool FBegun = false;
  TBlowfish FBlow{nullptr};
  proto::THandshakeGate FGate;
  proto::TConnection FConnection;
  rawpeer::Peer FPeer;
};

}  // namespace chatpeer
