// The other copy of a conversation, as a test plays it: a plain system socket on 127.0.0.1 that
// seals what it says with a cipher component of its own and opens what arrives, never waiting.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "cipher/Blowfish.h"
#include "protocol/message_reader.h"
#include "protocol/texts.h"
#include "tests/support/raw_peer.h"

namespace chatpeer {

using rawpeer::AddressOf;
using rawpeer::FirstLoopback;
using rawpeer::FreePort;
using rawpeer::Reachable;
using rawpeer::SecondLoopback;

// It plays an old copy of the program, as the window meets it: one that sends its join
// announcement as soon as it has connected or accepted (Nick "" stays silent).
class WirePeer {
 public:
  explicit WirePeer(std::string Password, std::string Nick = "old")
      : FPassword(std::move(Password)), FNick(std::move(Nick)) {}
  WirePeer(const WirePeer&) = delete;
  WirePeer& operator=(const WirePeer&) = delete;

  // Listens on an ephemeral port of 127.0.0.1; Accept() then takes the one connection.
  uint16_t Listen() { return FPeer.Listen(); }
  bool Accept() {
    if (!FPeer.Accept()) return false;
    Announce();
    return true;
  }
  // Connects from the address From to To at Port; false when refused.
  bool Connect(uint16_t Port, const char* From = FirstLoopback, const char* To = FirstLoopback) {
    if (!FPeer.TryConnect(Port, From, To)) return false;
    Announce();
    return true;
  }
  // Connects to Host at Port through the SOCKS5 proxy at 127.0.0.1:SocksPort, which is handed
  // the name (tor's SOCKS port); false when the proxy or the far end refuses, or after WaitMs.
  bool ConnectThroughSocks(uint16_t SocksPort, const std::string& Host, uint16_t Port, int WaitMs) {
    if (Host.size() > 255 || !FPeer.TryConnect(SocksPort)) return false;
    FPeer.Write(std::string("\x05\x01\x00", 3));
    if (!Await(2, WaitMs) || FPeer.Received.substr(0, 2) != std::string("\x05\x00", 2)) {
      FPeer.Close();
      return false;
    }
    FPeer.Received.erase(0, 2);
    std::string request("\x05\x01\x00\x03", 4);
    request += static_cast<char>(Host.size());
    request += Host;
    request += static_cast<char>(Port >> 8);
    request += static_cast<char>(Port & 0xFF);
    FPeer.Write(request);
    // The answer with the bound IPv4 address that tor gives: 10 bytes, 0 in the second.
    if (!Await(10, WaitMs) || FPeer.Received[1] != 0) {
      FPeer.Close();
      return false;
    }
    FPeer.Received.erase(0, 10);
    Announce();
    return true;
  }
  // The line that the window shows for this peer's join announcement.
  std::string JoinLine() const { return "**** " + FNick + " has entered the chat."; }

  // Seals one message under the peer's password and writes it.
  void Say(const std::string& Plain) { FPeer.Write(Sealed(Plain)); }
  // The wire text of one message under the peer's password.
  std::string Sealed(const std::string& Plain) const {
    TBlowfish blow(nullptr);
    blow.SetIVString(std::string(proto::VectorText));
    blow.SetKeyString(FPassword);
    std::string wire;
    blow.EncryptString(Plain, wire);
    blow.Wipe();
    return wire;
  }
  // Writes bytes as they stand: part of a message, or nothing sealed at all.
  void Write(const std::string& Bytes) { FPeer.Write(Bytes); }

  // Opens what has arrived into Lines, and notes an orderly close by the other side.
  void Poll() {
    FPeer.Read();
    if (!FPeer.Received.empty()) {
      FBlow.SetIVString(std::string(proto::VectorText));
      FBlow.SetKeyString(FPassword);
      for (auto& line : FReader.Read(FBlow, FPeer.Received)) Lines.push_back(line);
      FBlow.Wipe();
      FPeer.Received.clear();
    }
    Closed = FPeer.Closed;
  }

  void Close() { FPeer.Close(); }
  // Closes with a reset instead of an orderly close, as a peer that crashed.
  void Abort() { FPeer.Abort(); }

  std::vector<std::string> Lines;  // every message opened so far, in order
  bool Closed = false;

 private:
  bool Await(std::size_t Count, int WaitMs) {
    for (int waited = 0; FPeer.Received.size() < Count && !FPeer.Closed && waited < WaitMs;
         waited += 10) {
      FPeer.WaitReadable(10);
      FPeer.Read();
    }
    return FPeer.Received.size() >= Count;
  }

  void Announce() {
    if (!FNick.empty() && !FAnnounced) Say(JoinLine());
    FAnnounced = true;
  }

  std::string FPassword;
  std::string FNick;
  bool FAnnounced = false;
  rawpeer::Peer FPeer;
  TBlowfish FBlow{nullptr};
  proto::TMessageReader FReader;
};

}  // namespace chatpeer
