#include "protocol/secure_channel.h"

#include "base/sysutils.h"
#include "protocol/texts.h"

namespace proto {

void TSecureChannel::Receive(const std::string& Bytes, const std::string& /*Key*/, TStep& Step) {
  TSecureSession::TOutput& out = FOut;
  FSession.ReceiveInto(Bytes, out);
  if (!out.Send.empty()) FAnswered = true;
  Step.Send += out.Send;
  FEstablished = FEstablished || out.Established;
  for (std::string& line : out.Lines) {
    // Whatever does not begin as a message could pass for one of the window's own lines.
    if (BeginsAsMessage(line))
      Step.Message(std::move(line));
    else
      Step.Note(std::string(Unreadable));
    SecureClear(line);
  }
}

void TSecureChannel::Send(const std::string& Plain, const std::string& /*Key*/, TStep& Step) {
  FSession.SealInto(Plain, Step.Send);
}

void TSecureChannel::Leave(TStep& Step) {
  Step.Send += FSession.Leave();
}

void TSecureChannel::Ended(TStep& Step) {
  if (!FEstablished || FSession.State() == TSecureSession::TState::Failed) return;
  if (FSession.State() == TSecureSession::TState::Left) {
    // Either side's FINAL: ours says nothing more here.
    if (FSession.PeerLeft()) Step.Note(std::string(OtherSideLeft));
    return;
  }
  Step.Note(std::string(ConnectionCut));
}

}  // namespace proto
