#include "protocol/connection.h"

#include <stdexcept>

#include "base/sysutils.h"
#include "cipher/CipherText.h"
#include "protocol/old_wire.h"
#include "protocol/old_wire_channel.h"
#include "protocol/secure_channel.h"
#include "protocol/texts.h"

namespace proto {
namespace {

// The first byte of the handshake; no old message holds it.
constexpr char HandshakeByte = '\0';
// How often a connector that waits for the gate asks again while another handshake runs.
constexpr std::chrono::milliseconds GatePoll{250};
// What a listener keeps of a connector that it does not answer yet.
constexpr std::size_t MaxHeldBytes = TSecureSession::Msg1Bytes + TSecureSession::Msg3Bytes;
constexpr std::size_t MaxHeldLines = 1000;
// Characters of an old peer's first message, its join announcement, at the most.
constexpr std::size_t MaxFirstMessage = 64 << 10;

// The secure channel seals no more lines once either side has closed it or it has failed.
bool TakesLines(const TSecureChannel* Secure) {
  return !Secure || Secure->Session().State() == TSecureSession::TState::Open;
}

}  // namespace

TConnection::TConnection(TSide Side, TBlowfish& blow, std::string PeerName,
                         TConnectionSettings Settings, THandshakeGate* Gate)
    : FSide(Side), FBlow(blow), FPeerName(std::move(PeerName)), FSettings(Settings), FGate(Gate) {}

TConnection::~TConnection() {
  SecureClear(FNick);
  for (std::string& line : FQueued) SecureClear(line);
}

TChannelKind TConnection::Kind() const {
  return FPhase == TPhase::Chosen && FChannel ? FChannel->Kind() : TChannelKind::Undecided;
}

TStep TConnection::Open(const std::string& Key, const std::string& Nick, TTime Now) {
  TStep step;
  FNick = Nick;
  FOpened = Now;
  FPhase = TPhase::Waiting;
  if (Key.empty()) {
    // No password: nothing can be proved either way, and the old wire says so line by line.
    FChannel = std::make_unique<TOldWireChannel>(FBlow);
    Choose(Key, step);
  } else if (FSide == TSide::Connector && FSettings.SecureOnly) {
    SendHello(Key, step);
  }
  return step;
}

void TConnection::SendHello(const std::string& Key, TStep& Step) {
  // The password may have been emptied since the connection opened: no handshake starts.
  if (Key.empty()) {
    Fail(NoPassword, Step);
    return;
  }
  auto secure = std::make_unique<TSecureChannel>(TSecureRole::Initiator, Key);
  Step.Send += secure->Hello();
  FSecure = secure.get();
  FChannel = std::move(secure);
  FPhase = TPhase::Proving;
}

TStep TConnection::Receive(const std::string& Bytes, const std::string& Key, TTime Now) {
  TStep step;
  if (Bytes.empty()) return step;
  const bool first = !FReceivedAny;
  FReceivedAny = true;
  switch (FPhase) {
    case TPhase::Closed:
      break;
    case TPhase::Waiting:
      Decide(Bytes, Key, Now, step);
      break;
    case TPhase::Holding:
      Hold(Bytes, Key, Now, step);
      break;
    case TPhase::Proving:
    case TPhase::Chosen:
      if (FSecure && first && FSettings.SecureOnly && InCipherAlphabet(Bytes[0])) {
        Fail(OldListenerRefused, step);
        break;
      }
      if (FSecure)
        FeedSecure(Bytes, Key, Now, step);
      else
        FeedOld(Bytes, Key, Now, step);
      break;
  }
  return step;
}

void TConnection::Decide(const std::string& Bytes, const std::string& Key, TTime Now, TStep& Step) {
  const bool secure = Bytes[0] == HandshakeByte;
  // The listener never speaks first in the handshake.
  if ((!secure && !InCipherAlphabet(Bytes[0])) || (secure && FSide == TSide::Connector)) {
    Fail(Named(NotNuvak), Step);
    return;
  }
  if (!secure && FSide == TSide::Listener && FSettings.SecureOnly) {
    Fail(Named(OldConnectorRefused), Step);
    return;
  }
  if (secure) {
    FPhase = TPhase::Holding;
    Hold(Bytes, Key, Now, Step);
    return;
  }
  // An old peer: the connector announces itself as it connects, the listener as it accepts.
  FChannel = std::make_unique<TOldWireChannel>(FBlow);
  FPhase = TPhase::Proving;
  FeedOld(Bytes, Key, Now, Step);
}

void TConnection::Hold(const std::string& Bytes, const std::string& Key, TTime Now, TStep& Step) {
  if (FChannel) {
    // An old connector's lines, whose first message has come: they wait with it.
    TStep held;
    FChannel->Receive(Bytes, Key, held);
    for (TShown& line : held.Lines) FHeldLines.push_back(std::move(line));
    if (FHeldLines.size() > MaxHeldLines) Fail(Named(NotNuvak), Step);
    return;
  }
  FHeld += Bytes;
  if (FHeld.size() > MaxHeldBytes) {
    Fail(FailedCheck, Step);
    return;
  }
  if (FHeld.size() >= TSecureSession::Msg1Bytes && !FAskAgain) Answer(Key, Now, Step);
}

void TConnection::Answer(const std::string& Key, TTime Now, TStep& Step) {
  if (FGate) {
    const THandshakeGate::TAnswer answer = FGate->Ask(Now);
    if (!answer.Now) {
      FAskAgain = answer.AskAgain.value_or(Now + GatePoll);
      return;
    }
    FTurn = FGate->Start(Now);
  }
  FAskAgain.reset();
  if (!FChannel) {
    if (Key.empty()) {
      EndTurn(true, Now, Step);  // nothing was answered: no guess was made
      Fail(NoPassword, Step);
      return;
    }
    auto secure = std::make_unique<TSecureChannel>(TSecureRole::Responder, Key);
    FSecure = secure.get();
    FChannel = std::move(secure);
    FPhase = TPhase::Proving;
    const std::string held = std::move(FHeld);
    FHeld.clear();
    FeedSecure(held, Key, Now, Step);
    return;
  }
  // An old connector: its first message either opened or did not.
  EndTurn(FOldProved, Now, Step);
  if (!FOldProved) {
    Fail({}, Step);
    return;
  }
  Choose(Key, Step);
  for (TShown& line : FHeldLines) Step.Lines.push_back(std::move(line));
  FHeldLines.clear();
}

void TConnection::FeedOld(const std::string& Bytes, const std::string& Key, TTime Now,
                          TStep& Step) {
  if (FPhase == TPhase::Chosen) {
    FChannel->Receive(Bytes, Key, Step);
    return;
  }
  TStep first;
  FChannel->Receive(Bytes, Key, first);
  if (first.Lines.empty()) {
    // The first message is not whole yet. An old copy's first one is its join announcement: a
    // side that has proved nothing may not make us hold megabytes for it.
    if (static_cast<TOldWireChannel&>(*FChannel).Waiting() > MaxFirstMessage)
      Fail(Named(NotNuvak), Step);
    return;
  }
  FOldProved = first.Lines.front().Kind == TShown::TKind::Message;
  if (FSide == TSide::Listener) {
    FHeldLines = std::move(first.Lines);
    FPhase = TPhase::Holding;
    Answer(Key, Now, Step);
    return;
  }
  if (!FOldProved) {
    Fail(PasswordDiffers, Step);
    return;
  }
  Choose(Key, Step);
  for (TShown& line : first.Lines) Step.Lines.push_back(std::move(line));
}

void TConnection::FeedSecure(const std::string& Bytes, const std::string& Key, TTime Now,
                             TStep& Step) {
  const bool proving = FPhase == TPhase::Proving;
  TStep got;
  FSecure->Receive(Bytes, Key, got);
  Step.Send += got.Send;
  const TSecureSession& session = FSecure->Session();
  if (proving && FSecure->Established()) {
    EndTurn(true, Now, Step);
    Choose(Key, Step);
  }
  for (TShown& line : got.Lines) Step.Lines.push_back(std::move(line));
  if (session.State() == TSecureSession::TState::Failed) {
    switch (session.Failure()) {
      case TSecureSession::TFailure::WrongPassword:
        if (FSide == TSide::Listener) {
          EndTurn(false, Now, Step);
          Fail({}, Step);
        } else {
          Fail(PasswordDiffers, Step);
        }
        break;
      case TSecureSession::TFailure::NotSecure:
        Fail(NotAnsweredSecurely, Step);
        break;
      default:
        // Before the answer went out nothing was learnt of the password.
        if (FPhase == TPhase::Proving) EndTurn(!FSecure->AnsweredHello(), Now, Step);
        Fail(FailedCheck, Step);
        break;
    }
    return;
  }
  // The peer's clean close: the window closes, and the end says that the other side left.
  if (session.PeerLeft()) Step.Close = true;
}

void TConnection::Choose(const std::string& Key, TStep& Step) {
  FPhase = TPhase::Chosen;
  Step.Chosen = FChannel->Kind();
  if (FSecure)
    Step.Note(std::string(SecureChosen) + FSecure->Session().CheckCode());
  else
    Step.Note(std::string(OldChosen));
  // The same read may have brought the peer's clean close, or a frame that failed, after the
  // handshake: then nothing more goes.
  const bool send = TakesLines(FSecure);
  if (send) FChannel->Send(JoinAnnouncement(FNick), Key, Step);
  for (std::string& line : FQueued) {
    if (send) FChannel->Send(line, Key, Step);
    SecureClear(line);
  }
  FQueued.clear();
}

void TConnection::EndTurn(bool Proved, TTime Now, TStep& Step) {
  const std::chrono::seconds wait = FTurn.Held() ? FTurn.End(Proved, Now) : std::chrono::seconds{};
  if (!Proved && FSide == TSide::Listener)
    Step.Note(Named(NotProved) + std::to_string(wait.count()) + " s.");
}

void TConnection::Fail(std::string_view Note, TStep& Step) {
  if (!Note.empty()) Step.Note(std::string(Note));
  Step.Close = true;
  FPhase = TPhase::Closed;
  SecureClear(FHeld);
  FHeldLines.clear();
  for (std::string& line : FQueued) SecureClear(line);
  FQueued.clear();
}

TStep TConnection::SendLine(const std::string& Plain, const std::string& Key, TTime /*Now*/) {
  TStep step;
  if (FPhase == TPhase::Chosen) {
    if (TakesLines(FSecure)) FChannel->Send(Plain, Key, step);
  } else if (FPhase != TPhase::Closed && FQueued.size() < MaxHeldLines)
    FQueued.push_back(Plain);  // goes once the channel is chosen
  return step;
}

std::optional<TTime> TConnection::Deadline() const {
  if (FPhase == TPhase::Closed || FPhase == TPhase::Chosen) return std::nullopt;
  TTime due = FOpened + HandshakeLimit;
  if (FSide == TSide::Connector && FPhase == TPhase::Waiting)
    due = std::min(due, FOpened + OldListenerWait);
  if (FPhase == TPhase::Holding && FAskAgain) due = std::min(due, *FAskAgain);
  return due;
}

TStep TConnection::Tick(const std::string& Key, TTime Now) {
  TStep step;
  if (FPhase == TPhase::Closed || FPhase == TPhase::Chosen) return step;
  if (Now >= FOpened + HandshakeLimit) {
    step.Note(std::string(NoSecureAnswer));
    if (FTurn.Held()) EndTurn(!FSecure || !FSecure->AnsweredHello(), Now, step);
    Fail({}, step);
    return step;
  }
  if (FSide == TSide::Connector && FPhase == TPhase::Waiting && Now >= FOpened + OldListenerWait) {
    // No old listener has announced itself: speak the secure channel.
    SendHello(Key, step);
  } else if (FPhase == TPhase::Holding && FAskAgain && Now >= *FAskAgain) {
    FAskAgain.reset();
    Answer(Key, Now, step);
  }
  return step;
}

TStep TConnection::Leave() {
  TStep step;
  if (FPhase == TPhase::Chosen) FChannel->Leave(step);
  return step;
}

TStep TConnection::Ended(TTime Now) {
  TStep step;
  if (FTurn.Held()) EndTurn(!FSecure || !FSecure->AnsweredHello(), Now, step);
  if (FChannel && (FPhase == TPhase::Proving || FPhase == TPhase::Chosen)) FChannel->Ended(step);
  FPhase = TPhase::Closed;
  return step;
}

}  // namespace proto
