// The connection setup dialog: nick, host, port and password for listening or connecting.
#pragma once

#include <cstdint>
#include <string>

#include "toolkit/comctrls.h"
#include "toolkit/forms.h"
#include "toolkit/stdctrls.h"

class Tsetupform : public TForm {
 public:
  explicit Tsetupform(TComponent* AOwner);

  TPageControl* PageControl1;
  TTabSheet* server;
  TTabSheet* client;
  TLabel* Label1;
  TEdit* host;
  TLabel* Label2;
  TEdit* port;
  TLabel* Label3;
  TEdit* passwd;
  TButton* Button1;
  TLabel* Label4;
  TEdit* shost;
  TEdit* sport;
  TLabel* Label5;
  TLabel* Label6;
  TEdit* spasswd;
  TButton* Button2;
  TLabel* Label7;
  TEdit* snick;
  TEdit* nick;
  TLabel* Label8;
  // "Secure peers only", on each tab below the password.
  TCheckBox* CheckBox1;
  TCheckBox* CheckBox2;
  // "Open the port on the router", on the server tab below "Secure peers only".
  TCheckBox* CheckBox3;
  // "Listen on an onion address (Tor)", on the server tab below the router's box.
  TCheckBox* CheckBox4;

  // Connect: checks nick, host, port and password; then the password, nick and secure peers
  // only into the shared values, host and port into ConnectHost and ConnectPort, and closes the
  // dialog with mrOk. The client socket may still hold the connection that the window keeps
  // when the dialog is closed instead; the window sets them once it has closed it.
  void Button1Click(TObject* Sender);
  // Listen: checks nick, port and password; then the port into the listening socket, the
  // password, nick, secure peers only, the router's port and the onion address into the shared
  // values, and closes the dialog with mrOk.
  void Button2Click(TObject* Sender);
  // Makes a new dialog with both tabs, shows it modally and frees it when the run ends.
  static void showform();
  // Puts the focus in the first empty edit of the shown tab, or on its button when none is
  // empty; call once the tab that does not apply is hidden.
  void FocusFirstEmpty();

  // Where Connect! was asked to connect.
  std::string ConnectHost;
  int32_t ConnectPort = 0;

 private:
  // Keeps nick, host and port for the next dialog of this run, as typed.
  void Remember();
};

// A port typed into the dialog: a whole number from 1 to 65535, blanks around it allowed;
// 0 for anything else.
int32_t PortFromText(const std::string& Text);

// The dialog that the chat window made last; the dialog itself never reads it.
extern Tsetupform* setupform;
