// How the chat window drives the protocol's connection objects: each socket event, typed line
// and timer tick goes in with the password and the time, and what the step gives back is shown,
// sent, and acted on here.
#include <chrono>
#include <memory>
#include <vector>

#include "chat/main.h"
#include "chat/peer_connection.h"
#include "protocol/texts.h"

proto::TTime TChatForm::Now() {
  return std::chrono::steady_clock::now();
}

proto::TConnectionSettings TChatForm::Settings() const {
  return {.SecureOnly = ChatSecureOnly};
}

void TChatForm::Perform(TCustomWinSocket* Socket, const proto::TStep& Step) {
  // A conversation that begins after other lines is marked, so that the lines before stay
  // apart from it.
  if (Step.Chosen && FConversation->IsPeer(Socket) && Memo2->Lines()->Count() > 0)
    Say(TConversation::BeginsNote(PeerAddressOn(Socket)));
  if (!Step.Lines.empty()) {
    // One update for all the lines of a read, however many it completes.
    Memo2->Lines()->BeginUpdate();
    for (const auto& line : Step.Lines) Say(line.Text);
    Memo2->Lines()->EndUpdate();
  }
  // A send that fails is reported from the event loop: the connection is still here after it.
  if (!Step.Send.empty()) Socket->SendText(Step.Send);
  if (Step.Chosen) ShowConnected(Socket);
  if (Step.Close) Socket->Close();
  WatchDeadlines();
}

proto::TConnection& TChatForm::ConnectionOf(TCustomWinSocket* Socket, proto::TSide Side) {
  if (proto::TConnection* connection = ConnectionOn(Socket)) return *connection;
  return NewConnectionOn(Socket, Side, *blow, Socket->RemoteAddress(), Settings(),
                         Side == proto::TSide::Listener ? &FGate : nullptr);
}

void TChatForm::Receive(TCustomWinSocket* Socket, proto::TSide Side) {
  const proto::TStep step =
      ConnectionOf(Socket, Side).Receive(Socket->ReceiveText(), ChatPassword, Now());
  Perform(Socket, step);
  CountUnseen(step.Lines);
}

void TChatForm::ReceiveRest(TCustomWinSocket* Socket, proto::TSide Side, bool Other) {
  proto::TConnection* connection = ConnectionOn(Socket);
  if (!connection) return;
  Receive(Socket, Side);
  proto::TStep rest = connection->Ended(Now());
  if (Other) {
    for (proto::TShown& line : rest.Lines)
      if (line.Text == proto::OtherSideLeft || line.Text == proto::ConnectionCut)
        line.Text = TConversation::OtherLeftNote(PeerAddressOn(Socket));
  }
  Perform(Socket, rest);
  CountUnseen(rest.Lines);
  DropConnectionOn(Socket);
}

void TChatForm::LeaveOn(TCustomWinSocket* Socket) {
  if (proto::TConnection* connection = ConnectionOn(Socket)) Perform(Socket, connection->Leave());
}

void TChatForm::LeaveAll() {
  if (ClientSocket->Active()) LeaveOn(ClientSocket->Socket());
  TServerWinSocket* listener = ServerSocket->Socket();
  for (int i = 0; i < listener->ActiveConnections(); ++i) LeaveOn(listener->Connections(i));
}

void TChatForm::ShowConnected(TCustomWinSocket* Socket) {
  const bool client = Socket == ClientSocket->Socket();
  // On the listener, the status names the peer spoken to.
  if (!client && !FConversation->IsPeer(Socket)) return;
  std::string text = "Connected to: " + (client ? FClientHostName : PeerAddressOn(Socket));
  if (proto::TConnection* connection = ConnectionOn(Socket)) {
    switch (connection->Kind()) {
      case proto::TChannelKind::Secure:
        text += " (secure)";
        break;
      case proto::TChannelKind::OldWire:
        text += " (old protocol)";
        break;
      case proto::TChannelKind::Undecided:
        break;
    }
  }
  ShowStatus(text);
}

void TChatForm::CheckDeadlines() {
  const proto::TTime now = Now();
  std::vector<TCustomWinSocket*> due;
  auto collect = [&](TCustomWinSocket* Socket) {
    if (proto::TConnection* connection = ConnectionOn(Socket))
      if (auto deadline = connection->Deadline(); deadline && *deadline <= now)
        due.push_back(Socket);
  };
  if (ClientSocket->Active()) collect(ClientSocket->Socket());
  TServerWinSocket* listener = ServerSocket->Socket();
  for (int i = 0; i < listener->ActiveConnections(); ++i) collect(listener->Connections(i));
  // Each step may close connections, and so free them; the others stay.
  std::vector<std::weak_ptr<const void>> lives;
  for (TCustomWinSocket* socket : due) lives.push_back(LifeOn(socket));
  for (std::size_t i = 0; i < due.size(); ++i) {
    if (lives[i].expired()) continue;
    Perform(due[i], ConnectionOn(due[i])->Tick(ChatPassword, now));
  }
  WatchDeadlines();
}

void TChatForm::WatchDeadlines() {
  bool waiting = false;
  auto look = [&](TCustomWinSocket* Socket) {
    if (proto::TConnection* connection = ConnectionOn(Socket))
      waiting = waiting || connection->Deadline().has_value();
  };
  if (ClientSocket->Active()) look(ClientSocket->Socket());
  TServerWinSocket* listener = ServerSocket->Socket();
  for (int i = 0; i < listener->ActiveConnections(); ++i) look(listener->Connections(i));
  if (Deadlines->Enabled() != waiting) Deadlines->SetEnabled(waiting);
}
