// How the chat window listens on an onion address and connects to one, through the Tor
// component: the listener then takes peers on loopback alone, from its own tor, and the
// connector hands the onion name to tor's SOCKS port, never to this computer's resolver.
#include "chat/main.h"
#include "chat/onion_notes.h"

void TChatForm::ListenOnOnion(uint16_t Port) {
  Tor->AddOnion(Port, Port);
  Tor->Start();
}

bool TChatForm::ClientThroughTor() const {
  return FTorConnect || (ClientSocket->ProxyPort() != 0 && FClientOpen);
}

void TChatForm::StopTorUnlessWanted() {
  // A moment later: a conversation just left through it still sends its clean close.
  if (!Tor->OnionWanted() && !ClientThroughTor()) Tor->StopSoon(TorCloseDelayMs);
}

void TChatForm::ConnectClient() {
  const std::string host = ClientSocket->Host();
  FTorConnect = false;
  if (!IsOnionHost(host)) {
    ClientSocket->SetProxyPort(0);
    StopTorUnlessWanted();
    ClientSocket->SetActive(true);
    ConnectLimit->SetEnabled(true);
    return;
  }
  if (!IsOnionAddress(host)) {
    Say(BadOnionNote(host));
    StopTorUnlessWanted();
    return;
  }
  FTorConnect = true;
  if (Tor->Ready())
    ConnectThroughTor();
  else
    Tor->Start();
}

void TChatForm::ConnectThroughTor() {
  FTorConnect = false;
  ClientSocket->SetProxyPort(Tor->SocksPort());
  ShowStatus("Connecting through Tor...");
  ClientSocket->SetActive(true);
}

void TChatForm::TorProgress(TObject* /*Sender*/, int Percent, const std::string& Summary) {
  ShowStatus(TorProgressStatus(Percent, Summary));
}

void TChatForm::TorReady(TObject* /*Sender*/) {
  if (FTorConnect) ConnectThroughTor();
}

void TChatForm::TorOnion(TObject* /*Sender*/, const std::string& Address, uint16_t Port) {
  Say(OnionListeningNote(Address, Port));
  // A conversation that began meanwhile keeps its status.
  if (!FConversation->Peer()) ShowStatus(OnionListeningStatus(Address, Port));
}

void TChatForm::TorError(TObject* /*Sender*/, TTorProblem Problem, const std::string& Detail) {
  Say(TorProblemNote(Problem, Detail));
  const bool connecting = FTorConnect;
  FTorConnect = false;
  if (ServerSocket->LoopbackOnly() && ServerSocket->Active() && !FConversation->Peer()) {
    // Nobody can reach an onion listener without its tor: listening is over.
    StopListening();
    Server1->SetChecked(false);
    ShowStatus("");
  } else if (connecting) {
    ShowStatus("");
  }
  StopTorUnlessWanted();
}
