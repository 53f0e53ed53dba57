#include "dialogs/setup.h"

#include <memory>

#include "chat/main.h"
#include "toolkit/sysutils.h"

Tsetupform* setupform = nullptr;

namespace {

struct TabControls {
  TLabel*& nickLabel;
  TEdit*& nick;
  TLabel*& hostLabel;
  TEdit*& host;
  TLabel*& portLabel;
  TEdit*& port;
  TLabel*& passwordLabel;
  TEdit*& password;
  TCheckBox*& secureOnly;
  TButton*& button;
};

TLabel* PlaceLabel(TComponent* owner, TTabSheet* sheet, const char* name, int top,
                   const char* caption) {
  auto* label = new TLabel(owner);
  label->SetName(name);
  label->SetParent(sheet);
  label->SetLeft(8);
  label->SetTop(top);
  label->SetCaption(caption);
  return label;
}

TEdit* PlaceEdit(TComponent* owner, TTabSheet* sheet, const char* name, int top, const char* text) {
  auto* edit = new TEdit(owner);
  edit->SetName(name);
  edit->SetParent(sheet);
  edit->SetBounds(24, top, 121, 21);
  edit->SetText(text);
  return edit;
}

// Both tabs carry the same arrangement; the focus runs host, port, password, button, nick.
void PlaceTab(TComponent* owner, TTabSheet* sheet, const char* const names[10],
              const char* buttonCaption, TabControls c) {
  c.nickLabel = PlaceLabel(owner, sheet, names[0], 16, "Nick:");
  c.nick = PlaceEdit(owner, sheet, names[1], 32, "");
  c.hostLabel = PlaceLabel(owner, sheet, names[2], 64, "Host/IP:");
  c.host = PlaceEdit(owner, sheet, names[3], 80, "localhost");
  c.portLabel = PlaceLabel(owner, sheet, names[4], 112, "Port:");
  c.port = PlaceEdit(owner, sheet, names[5], 128, "1212");
  c.passwordLabel = PlaceLabel(owner, sheet, names[6], 160, "Password:");
  c.password = PlaceEdit(owner, sheet, names[7], 176, "");
  c.password->SetPasswordChar('*');
  c.secureOnly = new TCheckBox(owner);
  c.secureOnly->SetName(names[9]);
  c.secureOnly->SetParent(sheet);
  c.secureOnly->SetBounds(24, 204, 121, 17);
  c.secureOnly->SetCaption("Secure peers &only");
  // Kept while the program runs, unlike the texts.
  c.secureOnly->SetChecked(ChatSecureOnly);
  c.button = new TButton(owner);
  c.button->SetName(names[8]);
  c.button->SetParent(sheet);
  c.button->SetBounds(88, 232, 75, 25);
  c.button->SetCaption(buttonCaption);

  c.nick->SetAccessibleName("Nick");
  c.host->SetAccessibleName("Host or IP address");
  c.port->SetAccessibleName("Port");
  c.password->SetAccessibleName("Password");

  c.host->SetTabOrder(0);
  c.port->SetTabOrder(1);
  c.password->SetTabOrder(2);
  c.secureOnly->SetTabOrder(3);
  c.button->SetTabOrder(4);
  c.nick->SetTabOrder(5);
}

// Replaces a secret so that the old bytes do not linger in freed memory.
void AssignSecret(std::string& target, std::string value) {
  SecureClear(target);
  target = value;
  SecureClear(value);
}

}  // namespace

Tsetupform::Tsetupform(TComponent* AOwner) : TForm(AOwner) {
  SetName("setupform");
  SetCaption("Client/Server Setup");
  SetBorderStyle(bsDialog);
  SetPosition(poDesigned);
  SetBounds(461, 177, 191, 297);
  SetColor(clBtnFace);
  Font()->SetName("MS Sans Serif");
  Font()->SetHeight(-11);

  PageControl1 = new TPageControl(this);
  PageControl1->SetName("PageControl1");
  PageControl1->SetParent(this);
  PageControl1->SetBounds(7, 4, 177, 289);
  PageControl1->SetTabOrder(0);
  PageControl1->SetAccessibleName("Connection setup");

  server = new TTabSheet(this);
  server->SetName("server");
  server->SetCaption("server");
  server->SetPageControl(PageControl1);
  server->SetAccessibleName("Server");
  client = new TTabSheet(this);
  client->SetName("client");
  client->SetCaption("client");
  client->SetPageControl(PageControl1);
  client->SetAccessibleName("Client");

  static const char* const kServerNames[10] = {"Label7",  "snick",    "Label4", "shost",
                                               "Label6",  "sport",    "Label5", "spasswd",
                                               "Button2", "CheckBox2"};
  static const char* const kClientNames[10] = {"Label8",  "nick",     "Label1", "host",
                                               "Label2",  "port",     "Label3", "passwd",
                                               "Button1", "CheckBox1"};
  PlaceTab(this, server, kServerNames, "&Listen",
           {Label7, snick, Label4, shost, Label6, sport, Label5, spasswd, CheckBox2, Button2});
  PlaceTab(this, client, kClientNames, "&Connect!",
           {Label8, nick, Label1, host, Label2, port, Label3, passwd, CheckBox1, Button1});
  shost->SetEnabled(false);  // shown for symmetry, never read
  PageControl1->SetActivePage(client);

  Button1->OnClick = [this](TObject* Sender) { Button1Click(Sender); };
  Button2->OnClick = [this](TObject* Sender) { Button2Click(Sender); };
}

void Tsetupform::Button1Click(TObject* /*Sender*/) {
  ChatForm->ClientSocket->SetHost(host->Text());
  ChatForm->ClientSocket->SetPort(StrToInt(port->Text()));
  AssignSecret(ChatPassword, passwd->Text());
  ChatNick = nick->Text();
  ChatSecureOnly = CheckBox1->Checked();
  Close();
}

void Tsetupform::Button2Click(TObject* /*Sender*/) {
  ChatForm->ServerSocket->SetPort(StrToInt(sport->Text()));
  AssignSecret(ChatPassword, spasswd->Text());
  ChatNick = snick->Text();
  ChatSecureOnly = CheckBox2->Checked();
  Close();
}

void Tsetupform::showform() {
  std::unique_ptr<Tsetupform> form(new Tsetupform(Application));
  form->ShowModal();
}
