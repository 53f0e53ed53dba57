// The connection setup dialog: nick, host, port and password for listening or connecting.
#pragma once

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

  // Connect: host, port, password, nick and secure peers only into the client socket and the
  // shared values.
  void Button1Click(TObject* Sender);
  // Listen: port, password, nick, secure peers only, the router's port and the onion address into
  // the listening socket and the shared values.
  void Button2Click(TObject* Sender);
  // Makes a new dialog with both tabs, shows it modally and frees it when the run ends.
  static void showform();
};

// The dialog that the chat window made last; the dialog itself never reads it.
extern Tsetupform* setupform;
