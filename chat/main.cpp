#include "chat/main.h"

#include <algorithm>

#include "base/sysutils.h"
#include "chat/onion_notes.h"
#include "chat/peer_connection.h"
#include "chat/router_notes.h"
#include "chat/socket_notes.h"
#include "dialogs/about.h"
#include "dialogs/setup.h"
#include "protocol/old_wire.h"
#include "protocol/texts.h"
#include "toolkit/extctrls.h"
#include "toolkit/graphics.h"

TChatForm* ChatForm = nullptr;

namespace {

const char* const kTitle = "Nuvak Beta1 - encrypted chat by Quorvane";

TMenuItem* NewItem(TComponent* owner, TMenuItem* parent, const char* name, const char* caption) {
  auto* item = new TMenuItem(owner);
  item->SetName(name);
  item->SetCaption(caption);
  parent->Add(item);
  return item;
}

}  // namespace

TChatForm::TChatForm(TComponent* AOwner) : TForm(AOwner) {
  SetName("ChatForm");
  SetCaption(kTitle);
  // Opens at its designed size and grows: the transcript takes what is gained.
  SetBorderStyle(bsSizeable);
  SetPosition(poDesigned);
  SetBounds(221, 145, 453, 308);
  SetColor(clBtnFace);
  Font()->SetName("MS Sans Serif");
  Font()->SetHeight(-10);

  BuildMenu();

  StatusBar1 = new TStatusBar(this);
  StatusBar1->SetName("StatusBar1");
  StatusBar1->SetParent(this);
  StatusBar1->SetAlign(alBottom);
  StatusBar1->SetHeight(17);
  StatusBar1->AddPanel()->SetWidth(50);
  StatusBar1->SetAccessibleName("Status");

  Bevel1 = new TBevel(this);
  Bevel1->SetName("Bevel1");
  Bevel1->SetParent(this);
  Bevel1->SetShape(bsTopLine);
  Bevel1->SetBounds(0, 0, 453, 2);
  Bevel1->SetAnchors(akLeft | akTop | akRight);
  Bevel1->SetAccessibleName("Separator");

  Memo2 = new TMemo(this);
  Memo2->SetName("Memo2");
  Memo2->SetParent(this);
  Memo2->SetBounds(0, 2, 453, 263);
  Memo2->SetAnchors(akAll);
  Memo2->SetReadOnly(true);
  Memo2->SetScrollBars(ssVertical);
  Memo2->SetColor(clBtnFace);
  Memo2->SetTabOrder(2);
  // A peer that floods the window cannot exhaust its memory.
  Memo2->SetMaxLines(MaxTranscriptLines);
  Memo2->SetMaxBytes(MaxTranscriptBytes);
  Memo2->SetAccessibleName("Transcript");
  Memo2->SetAccessibleDescription(
      "The conversation: your lines, your peer's lines and notices, the newest last");

  ServerSocket = new TServerSocket(this);
  ServerSocket->SetName("ServerSocket");
  ServerSocket->SetPort(1212);
  ServerSocket->ServerType = TServerType::stNonBlocking;
  ServerSocket->OnAccept = [this](TObject* S, TCustomWinSocket* C) { ServerSocketAccept(S, C); };
  ServerSocket->OnClientConnect = [this](TObject* S, TCustomWinSocket* C) {
    ServerSocketClientConnect(S, C);
  };
  ServerSocket->OnClientDisconnect = [this](TObject* S, TCustomWinSocket* C) {
    ServerSocketClientDisconnect(S, C);
  };
  ServerSocket->OnClientRead = [this](TObject* S, TCustomWinSocket* C) {
    ServerSocketClientRead(S, C);
  };
  ServerSocket->OnClientError = [this](TObject* S, TCustomWinSocket* C, TErrorEvent E, int& Code) {
    ServerSocketClientError(S, C, E, Code);
  };

  FConversation = std::make_unique<TConversation>(*ServerSocket);

  ClientSocket = new TClientSocket(this);
  ClientSocket->SetName("ClientSocket");
  ClientSocket->SetPort(1212);
  ClientSocket->ClientType = TClientType::ctNonBlocking;
  ClientSocket->OnConnect = [this](TObject* S, TCustomWinSocket* C) { ClientSocketConnect(S, C); };
  ClientSocket->OnDisconnect = [this](TObject* S, TCustomWinSocket* C) {
    ClientSocketDisconnect(S, C);
  };
  ClientSocket->OnRead = [this](TObject* S, TCustomWinSocket* C) { ClientSocketRead(S, C); };
  ClientSocket->OnError = [this](TObject* S, TCustomWinSocket* C, TErrorEvent E, int& Code) {
    ClientSocketError(S, C, E, Code);
  };

  Edit1 = new TEdit(this);
  Edit1->SetName("Edit1");
  Edit1->SetParent(this);
  Edit1->SetBounds(0, 265, 449, 21);
  Edit1->SetAnchors(akLeft | akRight | akBottom);
  Edit1->SetTabOrder(1);
  Edit1->SetAccessibleName("Message");
  Edit1->SetAccessibleDescription("The line to send; Enter sends it");
  Edit1->OnKeyDown = [this](TObject* S, TKey& Key, TShiftState Shift) {
    Edit1KeyDown(S, Key, Shift);
  };
  // The window opens where typing goes.
  SetActiveControl(Edit1);

  blow = new TBlowfish(this);
  blow->SetName("blow");
  blow->CipherMode = TCipherMode::ECB;
  blow->StringMode = TStringMode::smEncode;

  // Wakes the protocol's connections whose waits are over (an old listener's answer, the
  // handshake's limit, the listener's wait after failures).
  Deadlines = new TTimer(this);
  Deadlines->SetName("Deadlines");
  Deadlines->SetInterval(DeadlineInterval);
  Deadlines->SetEnabled(false);
  Deadlines->OnTimer = [this](TObject*) { CheckDeadlines(); };

  // Gives up a connection attempt that nothing answers.
  ConnectLimit = new TTimer(this);
  ConnectLimit->SetName("ConnectLimit");
  ConnectLimit->SetInterval(ConnectLimitSeconds * 1000);
  ConnectLimit->SetEnabled(false);
  ConnectLimit->OnTimer = [this](TObject* Sender) { ConnectLimitTimer(Sender); };

  RouterPort = new TRouterPort(this);
  RouterPort->SetName("RouterPort");
  RouterPort->OnResult = [this](TObject* S, const router::TResult& R) { RouterPortResult(S, R); };

  Tor = new TTorService(this);
  Tor->SetName("Tor");
  Tor->OnProgress = [this](TObject* S, int Percent, const std::string& Summary) {
    TorProgress(S, Percent, Summary);
  };
  Tor->OnReady = [this](TObject* S) { TorReady(S); };
  Tor->OnOnion = [this](TObject* S, const std::string& Address, uint16_t Port) {
    TorOnion(S, Address, Port);
  };
  Tor->OnError = [this](TObject* S, TTorProblem Problem, const std::string& Detail) {
    TorError(S, Problem, Detail);
  };

  OnCreate = [this](TObject* Sender) { FormCreate(Sender); };
  OnActivate = [this](TObject* Sender) { FormActivate(Sender); };
}

TChatForm::~TChatForm() {
  // Closing the window leaves every conversation on purpose: the clean close goes first.
  LeaveAll();
  // The router's forwarding goes with the window: the router component takes it back before it
  // is freed with the window's other components, and waits for the router a bounded time.
  RouterPort->Close();
  // So does tor, with its directory.
  Tor->Stop();
}

void TChatForm::BuildMenu() {
  MainMenu = new TMainMenu(this);
  MainMenu->SetName("MainMenu");
  mode = NewItem(this, MainMenu->Items(), "mode", "&Mode");
  Client1 = NewItem(this, mode, "Client1", "&Client");
  Server1 = NewItem(this, mode, "Server1", "&Server");
  N2 = NewItem(this, mode, "N2", "-");
  Disconnect2 = NewItem(this, mode, "Disconnect2", "&Disconnect");
  NewItem(this, mode, "N3", "-");
  // Ends the program as closing the window does (Ctrl+Q too).
  NewItem(this, mode, "Quit1", "&Quit")->OnClick = [this](TObject*) { Close(); };
  About1 = NewItem(this, MainMenu->Items(), "About1", "&About");
  Client1->OnClick = [this](TObject* Sender) { Client(Sender); };
  Server1->OnClick = [this](TObject* Sender) { FileListenItemClick(Sender); };
  Disconnect2->OnClick = [this](TObject* Sender) { Disconnect1Click(Sender); };
  About1->OnClick = [this](TObject* Sender) { About1Click(Sender); };
  SetMenu(MainMenu);
}

void TChatForm::Say(const std::string& Line) {
  Memo2->Lines()->Add(Line);
}

void TChatForm::CountUnseen(const std::vector<proto::TShown>& Lines) {
  if (Active()) return;
  const auto fromPeer = std::count_if(Lines.begin(), Lines.end(), [](const proto::TShown& Line) {
    return Line.Kind == proto::TShown::TKind::Message && proto::BeginsAsMessage(Line.Text);
  });
  if (fromPeer == 0) return;
  FUnseen += static_cast<std::size_t>(fromPeer);
  SetCaption("(" + std::to_string(FUnseen) + ") " + kTitle);
  Alert();
}

void TChatForm::ShowStatus(const std::string& Text) {
  StatusBar1->Panels(0)->SetText(Text);
}

TCustomWinSocket* TChatForm::Destination() {
  if (ServerMode) return FConversation->Peer();
  return ClientSocket->Active() ? ClientSocket->Socket() : nullptr;
}

void TChatForm::FileListenItemClick(TObject* Sender) {
  Server1->SetChecked(!Server1->Checked());
  if (Server1->Checked()) {
    setupform = new Tsetupform(Application);
    setupform->client->SetTabVisible(false);
    setupform->SetCaption("Server Setup");
    setupform->FocusFirstEmpty();
    const bool listen = setupform->ShowModal() == mrOk;
    ForgetPasswords(setupform);
    if (!listen) {
      // Closed without Listen: nothing was asked. Chosen from the menu, the window stays as it
      // was; after a conversation ended, it says that it is idle now.
      Server1->SetChecked(false);
      if (Sender != Server1) Say("*** Not listening.");
      return;
    }
    ClientSocket->SetActive(false);
    if (Listen()) ShowStatus(ListeningStatus(ServerSocket->Port()));
  } else {
    StopListening();
    StopTorUnlessWanted();
    ShowStatus("");
  }
}

void TChatForm::ForgetPasswords(Tsetupform* Dialog) {
  // The dialog stays, hidden, until the program ends, and nothing reads its edits again: the
  // password lives on only in ChatPassword.
  Dialog->passwd->SetText("");
  Dialog->spasswd->SetText("");
}

bool TChatForm::Listen() {
  // An onion listener takes its peers from its own tor alone.
  ServerSocket->SetLoopbackOnly(ChatListenOnion);
  try {
    ServerSocket->SetActive(true);
  } catch (const ESocketError& Error) {
    // Not listening: the next Server item asks again.
    Server1->SetChecked(false);
    Say(ListenFailedNote(ServerSocket->Port(), Error.ErrorCode()));
    return false;
  }
  // Only a port that listens is forwarded.
  const int32_t port = ServerSocket->Port() & 0xFFFF;
  if (ChatListenOnion && port != 0) {
    // No router is asked: nobody is to reach this computer but through tor.
    ListenOnOnion(static_cast<uint16_t>(port));
    return true;
  }
  if (ChatOpenRouterPort && port != 0) RouterPort->Open(static_cast<uint16_t>(port));
  return true;
}

void TChatForm::StopListening() {
  TServerWinSocket* listener = ServerSocket->Socket();
  for (int i = 0; i < listener->ActiveConnections(); ++i) LeaveOn(listener->Connections(i));
  if (ServerSocket->Active()) ServerSocket->SetActive(false);
  if (RouterPort->Active()) RouterPort->Close();
  if (Tor->OnionWanted()) Tor->RemoveOnion();
  FConversation->Ended();
}

void TChatForm::Client(TObject* /*Sender*/) {
  setupform = new Tsetupform(Application);
  setupform->server->SetTabVisible(false);
  setupform->SetCaption("Client Setup");
  setupform->FocusFirstEmpty();
  const bool connect = setupform->ShowModal() == mrOk;
  ForgetPasswords(setupform);
  // Closed without Connect!: the window stays as it was, a connection open included.
  if (!connect) return;
  // Choosing to connect ends the invitation to outsiders: the router's forwarding goes back at
  // once, while the listener stays open for whoever is on this network.
  if (RouterPort->Active()) RouterPort->Close();
  if (Tor->OnionWanted()) Tor->RemoveOnion();
  // Closes the connection, or cancels an attempt still pending, before the host changes.
  if (ClientSocket->Active()) LeaveOn(ClientSocket->Socket());
  ClientSocket->SetActive(false);
  ConnectLimit->SetEnabled(false);
  ClientSocket->SetHost(setupform->ConnectHost);
  ClientSocket->SetPort(setupform->ConnectPort);
  ServerMode = false;  // the user chose to connect: lines go to the client connection
  ConnectClient();
}

void TChatForm::Disconnect1Click(TObject* Sender) {
  if (ClientSocket->Active()) LeaveOn(ClientSocket->Socket());
  ClientSocket->SetActive(false);
  ConnectLimit->SetEnabled(false);
  // Also cancels a tor that still bootstraps; one that carried the conversation goes a moment
  // later, once the clean close has passed through it.
  FTorConnect = false;
  Tor->StopSoon(TorCloseDelayMs);
  FileListenItemClick(Sender);
}

void TChatForm::About1Click(TObject* /*Sender*/) {
  Taboutform::showaboutbox();
}

void TChatForm::FormCreate(TObject* /*Sender*/) {}

void TChatForm::FormActivate(TObject* /*Sender*/) {
  if (FUnseen == 0) return;
  FUnseen = 0;
  SetCaption(kTitle);
}

void TChatForm::Edit1KeyDown(TObject* /*Sender*/, TKey& Key, TShiftState /*Shift*/) {
  if (Key != VK_RETURN) return;
  // An empty line says nothing: it is neither shown nor sent.
  if (Edit1->Text().empty()) return;
  const std::string line = proto::ChatLine(ChatNick, Edit1->Text());
  Say(line);
  if (TCustomWinSocket* destination = Destination()) {
    const proto::TSide side = ServerMode ? proto::TSide::Listener : proto::TSide::Connector;
    Perform(destination, ConnectionOf(destination, side).SendLine(line, ChatPassword, Now()));
  } else {
    Say("*** Not sent: not connected.");
  }
  Edit1->SetText("");
}

void TChatForm::ServerSocketClientConnect(TObject* /*Sender*/, TCustomWinSocket* Socket) {
  // What many peers may hold waiting is bounded.
  const std::string refused = FConversation->Admit(Socket);
  if (refused.empty()) return;
  Say(refused);
  Socket->Close();
}

void TChatForm::ServerSocketAccept(TObject* /*Sender*/, TCustomWinSocket* Socket) {
  ServerMode = true;
  proto::TConnection& connection = NewConnectionOn(Socket, proto::TSide::Listener, *blow,
                                                   Socket->RemoteAddress(), Settings(), &FGate);
  if (const std::string further = FConversation->Accepted(Socket); !further.empty()) Say(further);
  const std::weak_ptr<const void> life = LifeOn(Socket);
  Perform(Socket, connection.Open(ChatPassword, ChatNick, Now()));
  if (!life.expired()) ShowConnected(Socket);
}

void TChatForm::ServerSocketClientRead(TObject* /*Sender*/, TCustomWinSocket* Socket) {
  Receive(Socket, proto::TSide::Listener);
}

void TChatForm::ServerSocketClientError(TObject* /*Sender*/, TCustomWinSocket* Socket,
                                        TErrorEvent ErrorEvent, int& ErrorCode) {
  // The peer spoken to gets the error box, as ever. Any other gets one line, so that a peer that
  // resets connection after connection cannot bury the window in boxes.
  if (FConversation->IsPeer(Socket)) return;
  Say("*** " + PeerAddressOn(Socket) + ": " + SocketErrorMessage(ErrorEvent, ErrorCode));
  ErrorCode = 0;
}

void TChatForm::ServerSocketClientDisconnect(TObject* Sender, TCustomWinSocket* Socket) {
  // Refused at once: it never took part.
  proto::TConnection* connection = ConnectionOn(Socket);
  if (!connection) return;
  const bool tookPart = connection->Kind() != proto::TChannelKind::Undecided;
  const TConversation::TLeft left = FConversation->Left(Socket, tookPart);
  ReceiveRest(Socket, proto::TSide::Listener, left == TConversation::TLeft::Other);
  switch (left) {
    case TConversation::TLeft::Other:
      return;
    case TConversation::TLeft::NextPeer:
      // The conversation goes on with the oldest one still open.
      ShowConnected(FConversation->Peer());
      return;
    case TConversation::TLeft::NoneProved:
      // A connector that proved nothing ends no conversation: the window goes on listening.
      ShowStatus(ListeningStatus(ServerSocket->Port()));
      return;
    case TConversation::TLeft::Over:
      break;
  }
  StopListening();
  // Every connection went with the listener; the panel says so until it listens again.
  ShowStatus("");
  Server1->SetChecked(!Server1->Checked());
  FileListenItemClick(Sender);
}

void TChatForm::ClientSocketConnect(TObject* /*Sender*/, TCustomWinSocket* Socket) {
  ConnectLimit->SetEnabled(false);
  FClientOpen = true;
  const unsigned connection = ++FClientConnection;
  // Through tor the peer is the onion name; nothing is looked up for it.
  const bool throughTor = ClientSocket->ProxyPort() != 0;
  FClientHostName = throughTor ? ClientSocket->Host() : "";
  Perform(Socket,
          NewConnectionOn(Socket, proto::TSide::Connector, *blow, ClientSocket->Host(), Settings())
              .Open(ChatPassword, ChatNick, Now()));
  // A step that closed the connection at once leaves no status to claim it.
  if (!FClientOpen || FClientConnection != connection) return;
  ShowConnected(Socket);
  if (throughTor) return;
  // The name comes later; show it only while this connection is still the one that is open.
  Socket->LookupRemoteHost([this, connection](const std::string& HostName) {
    if (!FClientOpen || FClientConnection != connection) return;
    FClientHostName = HostName;
    ShowConnected(ClientSocket->Socket());
  });
}

void TChatForm::ClientSocketRead(TObject* /*Sender*/, TCustomWinSocket* Socket) {
  Receive(Socket, proto::TSide::Connector);
}

void TChatForm::ClientSocketDisconnect(TObject* /*Sender*/, TCustomWinSocket* Socket) {
  ReceiveRest(Socket, proto::TSide::Connector);
  if (!FClientOpen) return;
  FClientOpen = false;
  Say("*** Disconnected.");
  ShowStatus("");
}

void TChatForm::ClientSocketError(TObject* /*Sender*/, TCustomWinSocket* /*Socket*/,
                                  TErrorEvent ErrorEvent, int& ErrorCode) {
  if (ErrorEvent == TErrorEvent::eeConnect) {
    ConnectLimit->SetEnabled(false);
    if (ClientSocket->ProxyPort() != 0) {
      Say(OnionUnreachableNote(ClientSocket->Host(), static_cast<uint16_t>(ClientSocket->Port())));
      ShowStatus("");
      StopTorUnlessWanted();
    } else {
      Say(ConnectFailedNote(ClientSocket->Host(), ClientSocket->Port(), ErrorCode));
    }
  } else {
    Say(ConnectionFailedNote(ClientSocket->Host(), ErrorEvent, ErrorCode));
  }
  ErrorCode = 0;
}

void TChatForm::ConnectLimitTimer(TObject* /*Sender*/) {
  ConnectLimit->SetEnabled(false);
  // Still no answer: the attempt is given up, as the user would give it up.
  if (ClientSocket->Active()) return;
  ClientSocket->SetActive(false);
  Say(ConnectTimedOutNote(ClientSocket->Host(), ClientSocket->Port()));
}

void TChatForm::RouterPortResult(TObject* /*Sender*/, const router::TResult& Result) {
  for (const std::string& note : RouterNotes(Result)) Say(note);
}
