// Unit main: the chat window, and the values that the setup dialog writes for it.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "chat/chat_secrets.h"
#include "chat/conversation.h"
#include "cipher/Blowfish.h"
#include "protocol/connection.h"
#include "protocol/handshake_gate.h"
#include "toolkit/comctrls.h"
#include "toolkit/extctrls.h"
#include "toolkit/forms.h"
#include "toolkit/menus.h"
#include "toolkit/router.h"
#include "toolkit/scktcomp.h"
#include "toolkit/stdctrls.h"
#include "toolkit/tor.h"

class Tsetupform;

// What the setup dialogs remember while the program runs: nick, host and ports as last typed
// when a button was pressed, whether the dialog then closed or not. Never a password; nothing
// is written to disk.
struct TSetupEntries {
  std::string Nick;
  std::string Host = "localhost";
  std::string ServerPort = "1212";
  std::string ClientPort = "1212";
};

class TChatForm : public TForm {
 public:
  // The transcript keeps this many of the newest lines.
  static constexpr int MaxTranscriptLines = 100000;
  // And at most this much of their text: a peer that proved the password may send lines of
  // megabytes (about 3 MiB on the old wire, 4 MiB on the secure channel), which the line bound
  // alone would let fill hundreds of gigabytes. 64 MiB holds 100,000 lines of 670 bytes, far
  // more than anyone reads back, and a few hundred MiB of memory stays out of a peer's reach.
  static constexpr std::size_t MaxTranscriptBytes = std::size_t{64} << 20;
  static constexpr int MaxConnections = TConversation::MaxConnections;
  static constexpr const char* TooManyConnections = TConversation::TooManyConnections;

  explicit TChatForm(TComponent* AOwner);
  ~TChatForm() override;

  TMainMenu* MainMenu;
  TStatusBar* StatusBar1;
  TBevel* Bevel1;
  TMemo* Memo2;
  TServerSocket* ServerSocket;
  TClientSocket* ClientSocket;
  TEdit* Edit1;
  TBlowfish* blow;
  TMenuItem* mode;
  TMenuItem* Client1;
  TMenuItem* Server1;
  TMenuItem* N2;
  TMenuItem* Disconnect2;
  TMenuItem* About1;
  TTimer* Deadlines;
  TTimer* ConnectLimit;
  // Forwards the listening port on the router while the listener is open, when the user asked.
  TRouterPort* RouterPort;
  // Nuvak's own tor, while the window listens on an onion address or connects to one.
  TTorService* Tor;

  void FileListenItemClick(TObject* Sender);
  void Client(TObject* Sender);
  void Disconnect1Click(TObject* Sender);
  void About1Click(TObject* Sender);
  void FormCreate(TObject* Sender);
  void FormActivate(TObject* Sender);
  void Edit1KeyDown(TObject* Sender, TKey& Key, TShiftState Shift);
  void ServerSocketClientConnect(TObject* Sender, TCustomWinSocket* Socket);
  void ServerSocketAccept(TObject* Sender, TCustomWinSocket* Socket);
  void ServerSocketClientRead(TObject* Sender, TCustomWinSocket* Socket);
  void ServerSocketClientDisconnect(TObject* Sender, TCustomWinSocket* Socket);
  void ServerSocketClientError(TObject* Sender, TCustomWinSocket* Socket, TErrorEvent ErrorEvent,
                               int& ErrorCode);
  void ClientSocketConnect(TObject* Sender, TCustomWinSocket* Socket);
  void ClientSocketRead(TObject* Sender, TCustomWinSocket* Socket);
  void ClientSocketDisconnect(TObject* Sender, TCustomWinSocket* Socket);
  void ClientSocketError(TObject* Sender, TCustomWinSocket* Socket, TErrorEvent ErrorEvent,
                         int& ErrorCode);
  // A connection attempt that nothing answered in time.
  void ConnectLimitTimer(TObject* Sender);
  // What the router did for the listening port: notes in the transcript.
  void RouterPortResult(TObject* Sender, const router::TResult& Result);
  // Tor's bootstrap in the status bar, its onion address in the transcript, its failures as
  // notes (chat/chat_tor.cpp).
  void TorProgress(TObject* Sender, int Percent, const std::string& Summary);
  void TorReady(TObject* Sender);
  void TorOnion(TObject* Sender, const std::string& Address, uint16_t Port);
  void TorError(TObject* Sender, TTorProblem Problem, const std::string& Detail);

  TSetupEntries SetupEntries;

  // True once a peer has been accepted, until the user chooses Client: chat lines then go to
  // the listener's first connection, otherwise to the client connection.
  bool ServerMode = false;

 private:
  void BuildMenu();
  void Say(const std::string& Line);
  void ShowStatus(const std::string& Text);
  // How the window drives the protocol's connection objects (chat/chat_connections.cpp).
  // Shows the lines of a protocol step, hands its bytes to Socket, then closes it if asked.
  void Perform(TCustomWinSocket* Socket, const proto::TStep& Step);
  // The protocol's object for Socket, made when the connection is first seen.
  proto::TConnection& ConnectionOf(TCustomWinSocket* Socket, proto::TSide Side);
  proto::TConnectionSettings Settings() const;
  static proto::TTime Now();
  // A read event: every byte that can be read now. At a close, also what still waits and how
  // the connection ended; the protocol's object goes with the connection.
  void Receive(TCustomWinSocket* Socket, proto::TSide Side);
  // A connection other than the one spoken to leaves with a note that names it (Other): "the
  // other side" is the peer of the conversation alone.
  void ReceiveRest(TCustomWinSocket* Socket, proto::TSide Side, bool Other = false);
  // Leaving on purpose: the clean close of a secure channel, before the connection closes.
  void LeaveOn(TCustomWinSocket* Socket);
  void LeaveAll();
  // "Connected to: " and the peer, with the channel once it is chosen.
  void ShowConnected(TCustomWinSocket* Socket);
  // Runs the connections whose waits are over, and keeps the timer on while any waits.
  void CheckDeadlines();
  void WatchDeadlines();
  static constexpr uint32_t DeadlineInterval = 100;  // ms

  // The listener's rule for handshakes: one at a time, and a longer wait after each failure.
  proto::THandshakeGate FGate;
  // The client peer's name as the reverse lookup found it.
  std::string FClientHostName;

  // Counts the peer's messages among Lines while the window is not active: the title shows how
  // many the user has not seen, and the desktop is asked for attention.
  void CountUnseen(const std::vector<proto::TShown>& Lines);
  // Where a chat line goes now, or nullptr when there is no such connection.
  TCustomWinSocket* Destination();

  // Empties the password edits of a setup dialog whose modal run is over.
  static void ForgetPasswords(Tsetupform* Dialog);
  // Listens on the port set; a listener that cannot start takes the Server check mark off and
  // says why. Once it listens, the router is asked to forward the port, if the user wants that.
  // Whether it listens.
  bool Listen();
  // Closes the listener and every connection it accepted, and takes the router's forwarding
  // and the onion address back; the conversation is over.
  void StopListening();
  // The onion address for the listening port, once tor has bootstrapped.
  void ListenOnOnion(uint16_t Port);
  // Connects to the host set: an onion address through tor, once tor is ready; any other host
  // directly.
  void ConnectClient();
  void ConnectThroughTor();
  // The client connection goes, or is to go, through tor.
  bool ClientThroughTor() const;
  // Stops tor when neither the listener nor the connector needs it.
  void StopTorUnlessWanted();
  // An onion address to connect to waits for tor.
  bool FTorConnect = false;
  // How long tor outlives a Disconnect, for the clean close to reach the peer.
  static constexpr int TorCloseDelayMs = 1000;

  // Who the listener's conversation is with, and what is said of the others.
  std::unique_ptr<TConversation> FConversation;
  // The client connection was established and has not closed since: only then does its close
  // mean a conversation ended (a start that fails closes the socket too).
  bool FClientOpen = false;
  // Counts the client connections, so that a late host name is shown only for its own.
  unsigned FClientConnection = 0;
  // The peer's lines that arrived since the window was last active.
  std::size_t FUnseen = 0;
};

extern TChatForm* ChatForm;
