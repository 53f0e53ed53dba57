// Unit main: the chat window, and the values that the setup dialog writes and the protocol reads.
#pragma once

#include <string>
#include <vector>

#include "cipher/Blowfish.h"
#include "toolkit/comctrls.h"
#include "toolkit/extctrls.h"
#include "toolkit/forms.h"
#include "toolkit/menus.h"
#include "toolkit/scktcomp.h"
#include "toolkit/stdctrls.h"

// The shared password: the key of every message sent and received. Empty at start.
extern std::string ChatPassword;
// The local user's nick, put into every message the local side sends. Empty at start.
extern std::string ChatNick;

// Clears both values in a way that the compiler may not drop; the program calls it as it ends.
void ClearChatSecrets();

class TChatForm : public TForm {
 public:
  // The transcript keeps this many of the newest lines.
  static constexpr int MaxTranscriptLines = 100000;

  explicit TChatForm(TComponent* AOwner);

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
  void ClientSocketConnect(TObject* Sender, TCustomWinSocket* Socket);
  void ClientSocketRead(TObject* Sender, TCustomWinSocket* Socket);
  void ClientSocketDisconnect(TObject* Sender, TCustomWinSocket* Socket);
  void ClientSocketError(TObject* Sender, TCustomWinSocket* Socket, TErrorEvent ErrorEvent,
                         int& ErrorCode);

  // True once a peer has been accepted, until the user chooses Client: chat lines then go to
  // the listener's first connection, otherwise to the client connection.
  bool ServerMode = false;

 private:
  void BuildMenu();
  void Say(const std::string& Line);
  void ShowStatus(const std::string& Text);
  void AddLines(const std::vector<std::string>& Lines);
  // Counts the peer's lines among Lines while the window is not active: the title shows how
  // many the user has not seen, and the desktop is asked for attention.
  void CountUnseen(const std::vector<std::string>& Lines);
  // Where a chat line goes now, or nullptr when there is no such connection.
  TCustomWinSocket* Destination();

  // The client connection was established and has not closed since: only then does its close
  // mean a conversation ended (a start that fails closes the socket too).
  bool FClientOpen = false;
  // Counts the client connections, so that a late host name is shown only for its own.
  unsigned FClientConnection = 0;
  // The peer's lines that arrived since the window was last active.
  std::size_t FUnseen = 0;
};

extern TChatForm* ChatForm;
