#include "dialogs/setup.h"

#include <memory>

#include "base/sysutils.h"
#include "chat/main.h"

Tsetupform* setupform = nullptr;

namespace {

// What the dialogs of this run remember, kept by the window they serve.
TSetupEntries& Remembered() {
  static TSetupEntries unserved;  // a dialog shown while there is no chat window
  return ChatForm ? ChatForm->SetupEntries : unserved;
}

// Why a field was refused, as the error box says it. None shows what was typed: the field may
// hold a password typed into the wrong place.
const char* const kNickRequired = "Nick: give the name that the other side sees.";
const char* const kHostRequired = "Host/IP: give the name or address to connect to.";
const char* const kPortRange = "Port: give a number from 1 to 65535.";
const char* const kPasswordRequired = "Password: give the password that both sides type.";

bool Blank(const std::string& Text) {
  return Text.find_first_not_of(" \t") == std::string::npos;
}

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
  // The server tab's "Open the port on the router", below "Secure peers only", and "Listen on an
  // onion address (Tor)" below it; none on the other.
  TCheckBox** routerPort = nullptr;
  TCheckBox** onion = nullptr;
};

// Where each row of a tab begins.
struct TabLayout {
  int nickLabel, nick, hostLabel, host, portLabel, port, passwordLabel, password, secureOnly,
      routerPort, onion, button;
  // Where the check boxes begin, and how wide they are.
  int boxLeft, boxWidth;
};

constexpr TabLayout kClientLayout{16, 32, 64, 80, 112, 128, 160, 176, 204, 0, 0, 232, 24, 121};
// The server tab holds two check boxes more in the same height: its rows stand a little closer,
// nick, host and port still over the middle of the client tab's (where a user who knows one tab
// clicks on the other), and its check boxes begin further left, so that the longer caption shows
// whole in the dialog's font (the onion box's, 176 pixels).
// The three boxes stand 18 pixels apart, so that each keeps a row of its own in the terminal.
constexpr TabLayout kServerLayout{14, 30, 58, 74, 104, 120, 145, 161, 170, 188, 206, 232, 12, 176};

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

TCheckBox* PlaceCheckBox(TComponent* owner, TTabSheet* sheet, const char* name, int left, int top,
                         int width, const char* caption, bool checked) {
  auto* box = new TCheckBox(owner);
  box->SetName(name);
  box->SetParent(sheet);
  box->SetBounds(left, top, width, 17);
  box->SetCaption(caption);
  // Kept while the program runs, unlike the texts.
  box->SetChecked(checked);
  return box;
}

// Both tabs carry the same arrangement; the focus runs down it: nick, host, port, password, the
// check boxes, button.
void PlaceTab(TComponent* owner, TTabSheet* sheet, const char* const names[12],
              const char* buttonCaption, const TabLayout& at, TabControls c) {
  c.nickLabel = PlaceLabel(owner, sheet, names[0], at.nickLabel, "Nick:");
  c.nick = PlaceEdit(owner, sheet, names[1], at.nick, Remembered().Nick.c_str());
  c.hostLabel = PlaceLabel(owner, sheet, names[2], at.hostLabel, "Host/IP:");
  c.host = PlaceEdit(owner, sheet, names[3], at.host,
                     c.routerPort ? "localhost" : Remembered().Host.c_str());
  c.portLabel = PlaceLabel(owner, sheet, names[4], at.portLabel, "Port:");
  c.port = PlaceEdit(owner, sheet, names[5], at.port,
                     (c.routerPort ? Remembered().ServerPort : Remembered().ClientPort).c_str());
  c.passwordLabel = PlaceLabel(owner, sheet, names[6], at.passwordLabel, "Password:");
  c.password = PlaceEdit(owner, sheet, names[7], at.password, "");
  c.password->SetPasswordChar('*');
  c.secureOnly = PlaceCheckBox(owner, sheet, names[9], at.boxLeft, at.secureOnly, at.boxWidth,
                               "Secure peers &only", ChatSecureOnly);
  if (c.routerPort) {
    *c.routerPort = PlaceCheckBox(owner, sheet, names[10], at.boxLeft, at.routerPort, at.boxWidth,
                                  "Open the port on the &router", ChatOpenRouterPort);
  }
  if (c.onion) {
    *c.onion = PlaceCheckBox(owner, sheet, names[11], at.boxLeft, at.onion, at.boxWidth,
                             "Listen on an &onion address (Tor)", ChatListenOnion);
  }
  c.button = new TButton(owner);
  c.button->SetName(names[8]);
  c.button->SetParent(sheet);
  c.button->SetBounds(88, at.button, 75, 25);
  c.button->SetCaption(buttonCaption);

  c.nick->SetAccessibleName("Nick");
  c.host->SetAccessibleName("Host or IP address");
  c.port->SetAccessibleName("Port");
  c.password->SetAccessibleName("Password");

  TControl* const order[] = {c.nick,
                             c.host,
                             c.port,
                             c.password,
                             c.secureOnly,
                             c.routerPort ? *c.routerPort : nullptr,
                             c.onion ? *c.onion : nullptr,
                             c.button};
  int next = 0;
  for (TControl* control : order)
    if (control) control->SetTabOrder(next++);
}

// Replaces a secret so that the old bytes do not linger in freed memory.
void AssignSecret(std::string& target, std::string value) {
  SecureClear(target);
  target = value;
  SecureClear(value);
}

// Refuses a field: the focus goes there and the error box says why; the dialog stays open.
[[noreturn]] void Refuse(TForm* Dialog, TEdit* Field, const char* Why) {
  Dialog->SetActiveControl(Field);
  throw Exception(Why);
}

}  // namespace

int32_t PortFromText(const std::string& Text) {
  const std::size_t begin = Text.find_first_not_of(' ');
  if (begin == std::string::npos) return 0;
  const std::size_t end = Text.find_last_not_of(' ') + 1;
  int32_t value = 0;
  for (std::size_t i = begin; i < end; ++i) {
    if (Text[i] < '0' || Text[i] > '9') return 0;
    value = value * 10 + (Text[i] - '0');
    if (value > 65535) return 0;
  }
  return value;
}

Tsetupform::Tsetupform(TComponent* AOwner) : TForm(AOwner) {
  SetName("setupform");
  SetCaption("Client/Server Setup");
  SetBorderStyle(bsDialog);
  SetPosition(poDesigned);
  // 20 pixels wider than the two tabs alone need, for the onion box's caption.
  SetBounds(461, 177, 211, 297);
  SetColor(clBtnFace);
  Font()->SetName("MS Sans Serif");
  Font()->SetHeight(-11);

  PageControl1 = new TPageControl(this);
  PageControl1->SetName("PageControl1");
  PageControl1->SetParent(this);
  PageControl1->SetBounds(7, 4, 197, 289);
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

  static const char* const kServerNames[12] = {"Label7",  "snick",     "Label4",    "shost",
                                               "Label6",  "sport",     "Label5",    "spasswd",
                                               "Button2", "CheckBox2", "CheckBox3", "CheckBox4"};
  static const char* const kClientNames[12] = {"Label8",  "nick",      "Label1", "host",
                                               "Label2",  "port",      "Label3", "passwd",
                                               "Button1", "CheckBox1", "",       ""};
  PlaceTab(this, server, kServerNames, "&Listen", kServerLayout,
           {Label7, snick, Label4, shost, Label6, sport, Label5, spasswd, CheckBox2, Button2,
            &CheckBox3, &CheckBox4});
  PlaceTab(this, client, kClientNames, "&Connect!", kClientLayout,
           {Label8, nick, Label1, host, Label2, port, Label3, passwd, CheckBox1, Button1});
  shost->SetEnabled(false);  // shown for symmetry, never read
  PageControl1->SetActivePage(client);

  Button1->OnClick = [this](TObject* Sender) { Button1Click(Sender); };
  Button2->OnClick = [this](TObject* Sender) { Button2Click(Sender); };
}

void Tsetupform::Button1Click(TObject* /*Sender*/) {
  Remember();
  // Checked in the order shown, so that the first field that is wrong is the one named.
  if (Blank(nick->Text())) Refuse(this, nick, kNickRequired);
  if (Blank(host->Text())) Refuse(this, host, kHostRequired);
  const int32_t number = PortFromText(port->Text());
  if (number == 0) Refuse(this, port, kPortRange);
  if (passwd->Text().empty()) Refuse(this, passwd, kPasswordRequired);
  ConnectHost = host->Text();
  ConnectPort = number;
  AssignSecret(ChatPassword, passwd->Text());
  ChatNick = nick->Text();
  ChatSecureOnly = CheckBox1->Checked();
  SetModalResult(mrOk);
  Close();
}

void Tsetupform::Button2Click(TObject* /*Sender*/) {
  Remember();
  if (Blank(snick->Text())) Refuse(this, snick, kNickRequired);
  const int32_t number = PortFromText(sport->Text());
  if (number == 0) Refuse(this, sport, kPortRange);
  if (spasswd->Text().empty()) Refuse(this, spasswd, kPasswordRequired);
  ChatForm->ServerSocket->SetPort(number);
  AssignSecret(ChatPassword, spasswd->Text());
  ChatNick = snick->Text();
  ChatSecureOnly = CheckBox2->Checked();
  ChatOpenRouterPort = CheckBox3->Checked();
  ChatListenOnion = CheckBox4->Checked();
  SetModalResult(mrOk);
  Close();
}

void Tsetupform::Remember() {
  TSetupEntries& kept = Remembered();
  const bool serverShown = PageControl1->ActivePage() == server;
  kept.Nick = (serverShown ? snick : nick)->Text();
  if (serverShown) {
    kept.ServerPort = sport->Text();
  } else {
    kept.Host = host->Text();
    kept.ClientPort = port->Text();
  }
}

void Tsetupform::FocusFirstEmpty() {
  const bool serverShown = PageControl1->ActivePage() == server;
  TEdit* const edits[] = {serverShown ? snick : nick, serverShown ? nullptr : host,
                          serverShown ? sport : port, serverShown ? spasswd : passwd};
  for (TEdit* edit : edits) {
    if (edit && edit->Text().empty()) {
      SetActiveControl(edit);
      return;
    }
  }
  SetActiveControl(serverShown ? Button2 : Button1);
}

void Tsetupform::showform() {
  std::unique_ptr<Tsetupform> form(new Tsetupform(Application));
  form->FocusFirstEmpty();
  form->ShowModal();
}
