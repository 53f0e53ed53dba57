/*
 * Implements forms and the application object over the widget set's peers. A form keeps its
 * caption, client size, border, colour, font, menu and active control and sends each to its form
 * peer. Show, Hide, ShowModal and Close drive its visibility, and Closed ends the loop that waits
 * on it: its own modal loop, or the main loop for the main form. The application keeps the main
 * form and the forms shown modally, and the tk::core functions are how close, cancel, quit and
 * activation reach the forms.
 */
#include "toolkit/forms.h"

#include <algorithm>
#include <cstdlib>

#include "base/sysutils.h"
#include "toolkit/core/application.h"
#include "toolkit/core/forms.h"
#include "toolkit/core/menus.h"
#include "toolkit/guard.h"

TForm::Impl::Impl() {
  // A form starts hidden, holds controls, and has a 320 by 240 client area.
  visible = false;
  holder = true;
  bounds = {0, 0, 320, 240};
}

void TForm::Impl::Closed() {
  visible = false;
  if (peer) form().Hide();
  if (modalLoop) {
    // A modal form closed without a result reports mrCancel.
    if (modalResult == mrNone) modalResult = mrCancel;
    modalLoop->Quit();
  } else if (Application->MainForm() == self && tk::Private(Application).mainLoop) {
    tk::Private(Application).mainLoop->Quit();
  }
}

TForm::TForm(TComponent* AOwner) : TWinControl(AOwner, std::make_unique<Impl>()) {
  Impl& f = tk::Private(this);
  f.Attach(tk::ws::Require().CreateForm(this));
  f.form().SetCaption(f.caption);
  // A form's bounds are its client area, so they go to the peer as the client size.
  f.form().SetClientSize(f.bounds.Width, f.bounds.Height);
  f.form().SetBorderStyle(f.borderStyle);
  f.form().SetColor(f.color);
  f.form().SetFont(f.font);
  f.form().SetMenu(nullptr);
  f.form().SetTabOrder({});
  // The handler captures the Impl, which lives as long as the form, so later font changes reach
  // the peer.
  f.font.OnChange = [&f] { f.form().SetFont(f.font); };
}

TForm::~TForm() {
  // The controls go first, each with its own peer, so that freeing the window afterwards finds
  // no control left on it.
  DestroyComponents();
  // Leaving the menu's list of forms keeps the menu from holding a pointer to this form.
  SetMenu(nullptr);
  if (tk::Private(Application).mainForm == this) tk::Private(Application).mainForm = nullptr;
}

const std::string& TForm::Caption() const {
  return tk::Private(this).caption;
}

void TForm::SetCaption(const std::string& Value) {
  tk::Private(this).caption = Value;
  tk::Private(this).form().SetCaption(Value);
}

int TForm::ClientWidth() const {
  return tk::Private(this).bounds.Width;
}
int TForm::ClientHeight() const {
  return tk::Private(this).bounds.Height;
}
void TForm::SetClientWidth(int Value) {
  Impl& f = tk::Private(this);
  // TakeBounds realigns the children for the new size without sending bounds; the peer gets the
  // client size instead.
  f.TakeBounds({f.bounds.Left, f.bounds.Top, std::max(Value, 0), f.bounds.Height});
  f.form().SetClientSize(f.bounds.Width, f.bounds.Height);
}
void TForm::SetClientHeight(int Value) {
  Impl& f = tk::Private(this);
  f.TakeBounds({f.bounds.Left, f.bounds.Top, f.bounds.Width, std::max(Value, 0)});
  f.form().SetClientSize(f.bounds.Width, f.bounds.Height);
}

int TForm::Left() const {
  // A shown form reports where the platform put it on screen, a hidden one the place last set.
  return Visible() ? tk::Private(this).form().ScreenBounds().Left : tk::Private(this).bounds.Left;
}
int TForm::Top() const {
  return Visible() ? tk::Private(this).form().ScreenBounds().Top : tk::Private(this).bounds.Top;
}

void TForm::SetBounds(int ALeft, int ATop, int AWidth, int AHeight) {
  Impl& f = tk::Private(this);
  f.bounds.Left = ALeft;
  f.bounds.Top = ATop;
  SetClientWidth(AWidth);
  SetClientHeight(AHeight);
  // A shown form is shown again so that it moves to the new place.
  if (Visible()) f.form().Show(f.position, f.bounds.Left, f.bounds.Top);
}

TPosition TForm::Position() const {
  return tk::Private(this).position;
}
void TForm::SetPosition(TPosition Value) {
  tk::Private(this).position = Value;
}

TBorderStyle TForm::BorderStyle() const {
  return tk::Private(this).borderStyle;
}

void TForm::SetBorderStyle(TBorderStyle Value) {
  tk::Private(this).borderStyle = Value;
  tk::Private(this).form().SetBorderStyle(Value);
}

TColor TForm::Color() const {
  return tk::Private(this).color;
}

void TForm::SetColor(TColor Value) {
  tk::Private(this).color = Value;
  tk::Private(this).form().SetColor(Value);
}

TFont* TForm::Font() {
  return &tk::Private(this).font;
}

TMainMenu* TForm::Menu() const {
  return tk::Private(this).menu;
}

void TForm::SetMenu(TMainMenu* Value) {
  Impl& f = tk::Private(this);
  if (f.menu == Value) return;
  // Keeps the menu's list of forms in step with the forms that use it.
  if (f.menu) std::erase(tk::Private(f.menu).forms, this);
  f.menu = Value;
  if (Value) tk::Private(Value).forms.push_back(this);
  f.form().SetMenu(Value ? tk::ws::PeerOf(Value) : nullptr);
}

TControl* TForm::ActiveControl() const {
  const Impl& f = tk::Private(this);
  // Gives nullptr once the control has ended, even though the pointer is still held.
  return f.activeControlLife.Ended() ? nullptr : f.activeControl;
}

void TForm::SetActiveControl(TControl* Value) {
  Impl& f = tk::Private(this);
  f.activeControl = Value;
  f.activeControlLife = Value ? tk::Private(Value).lifetime.Observe() : tk::Lifetime().Observe();
  f.form().SetActiveControl(Value ? tk::Private(Value).peer.get() : nullptr);
}

void TForm::Show() {
  Impl& f = tk::Private(this);
  f.visible = true;
  f.form().Show(f.position, f.bounds.Left, f.bounds.Top);
}

void TForm::Hide() {
  tk::Private(this).visible = false;
  tk::Private(this).form().Hide();
}

TModalResult TForm::ShowModal() {
  Impl& f = tk::Private(this);
  if (f.modalLoop) throw Exception("The form is already shown modally");
  f.form().Hide();
  f.form().SetModal(true);
  f.modalResult = mrNone;
  // The form counts as modal from the moment it shows.
  const std::unique_ptr<tk::ws::Loop> loop = tk::ws::Require().CreateLoop(true);
  f.modalLoop = loop.get();
  auto& modal = tk::Private(Application).modalForms;
  modal.push_back(this);
  Show();
  // The loop runs only while no result is set, so a form given one while showing returns at once.
  if (f.modalResult == mrNone) loop->Run();
  // Whichever way the loop ended, the form leaves the modal list and is hidden and made non-modal
  // again.
  std::erase(modal, this);
  f.modalLoop = nullptr;
  f.form().Hide();
  f.form().SetModal(false);
  f.visible = false;
  return f.modalResult;
}

void TForm::Close() {
  tk::Private(this).Closed();
}

TModalResult TForm::ModalResult() const {
  return tk::Private(this).modalResult;
}

void TForm::SetModalResult(TModalResult Value) {
  tk::Private(this).modalResult = Value;
}

void TForm::DoCreate() {
  if (OnCreate) tk::Guarded([this] { OnCreate(this); });
}

bool TForm::Active() const {
  return tk::Private(this).active;
}

void TForm::Alert() {
  // An active form is not alerted; each alert given is counted.
  if (Active()) return;
  ++tk::Private(this).alerts;
  tk::Private(this).form().Alert();
}

namespace tk::core {

void FormCloseAsked(TForm* Form) {
  Form->Close();
}

bool FormCancelAsked(TForm* Form) {
  // Cancel closes only a form shown modally; false means the form was left open.
  if (!tk::Private(Form).modalLoop) return false;
  Form->Close();
  return true;
}

void QuitAsked() {
  // Closes the modal forms newest first, going over a copy of the list, then the main form, whose
  // closing ends the main loop.
  const std::vector<TForm*> modal = tk::Private(Application).modalForms;
  for (auto it = modal.rbegin(); it != modal.rend(); ++it) (*it)->Close();
  if (TForm* main = Application->MainForm()) main->Close();
}

void FormActivated(TForm* Form) {
  tk::Private(Form).active = true;
  if (Form->OnActivate) tk::Guarded([Form] { Form->OnActivate(Form); });
}

void FormDeactivated(TForm* Form) {
  tk::Private(Form).active = false;
}

}  // namespace tk::core

bool TApplication::DesktopGiven() {
  // True when any of these variables is set and not empty.
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "WAYLAND_SOCKET", "QT_QPA_PLATFORM"}) {
    const char* value = std::getenv(name);
    if (value && *value) return true;
  }
  return false;
}

// Never freed: the forms and the widget set go in Finalize, before the program's static objects
// do.
TApplication* Application = new TApplication;

TApplication::TApplication() : TComponent(nullptr), d(std::make_unique<Impl>()) {}

namespace tk::core {

void StartApplication(TFace Face, std::unique_ptr<ws::WidgetSet> WidgetSet) {
  tk::Private(Application).face = Face;
  // The widget set gets the title before it becomes current.
  WidgetSet->SetTitle(Application->Title());
  InstallWidgetSet(std::move(WidgetSet));
  tk::SetErrorBoxTitle(Application->Title());
}

}  // namespace tk::core

bool TApplication::Initialized() const {
  return tk::ws::Current() != nullptr;
}

TFace TApplication::Face() const {
  return d->face;
}

const std::string& TApplication::Title() const {
  return d->title;
}

void TApplication::SetTitle(const std::string& Value) {
  d->title = Value;
  tk::SetErrorBoxTitle(Value);
  if (tk::ws::WidgetSet* ws = tk::ws::Current()) ws->SetTitle(Value);
}

TForm* TApplication::MainForm() const {
  return d->mainForm;
}

void TApplication::FormCreated(TForm* Form) {
  // The first form created becomes the main form.
  if (!d->mainForm) d->mainForm = Form;
  Form->DoCreate();
}

void TApplication::Run() {
  if (d->mainForm) {
    d->mainForm->Show();
    const std::unique_ptr<tk::ws::Loop> loop = tk::ws::Require().CreateLoop(false);
    d->mainLoop = loop.get();
    // The loop runs only if the main form is still shown once Show returns.
    if (d->mainForm->Visible()) loop->Run();
    d->mainLoop = nullptr;
  }
  Finalize();
}

void TApplication::Finalize() {
  // A main loop still running is asked to quit; then the owned components go, and removing the
  // widget set makes Initialized false.
  if (d->mainLoop) d->mainLoop->Quit();
  DestroyComponents();
  d->mainForm = nullptr;
  tk::core::InstallWidgetSet(nullptr);
}
