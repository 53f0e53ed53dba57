#include "toolkit/forms.h"

#include <QCloseEvent>
#include <QMenuBar>
#include <QScreen>
#include <QTimer>
#include <cstdlib>

#include "toolkit/forms_p.h"
#include "toolkit/graphics_p.h"
#include "toolkit/guard.h"
#include "toolkit/menus.h"
#include "toolkit/menus_p.h"
#include "toolkit/sysutils.h"
#include "toolkit/textcodec_p.h"

namespace tk {

std::function<void(TForm*)>& ModalHook() {
  static std::function<void(TForm*)> hook;
  return hook;
}

}  // namespace tk

TForm::FormImpl::FormImpl() : Impl(new QWidget(nullptr, Qt::Window)) {
  visible = false;
  layout = new QVBoxLayout(widget);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  // The window takes the size of its client area plus the menu bar, and the user cannot change
  // it.
  layout->setSizeConstraint(QLayout::SetFixedSize);
  client = new QWidget(widget);
  client->setFixedSize(320, 240);
  client->setAutoFillBackground(true);
  layout->addWidget(client);
  ApplyFlags();
}

void TForm::FormImpl::ApplyFlags() {
  Qt::WindowFlags flags = Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
  if (borderStyle != bsDialog) flags |= Qt::WindowMinimizeButtonHint;
  const bool shown = widget->isVisible();
  widget->setWindowFlags(flags);
  if (shown) widget->show();
}

void TForm::FormImpl::ApplyFont() {
  client->setFont(tk::ToQFont(font));
}

void TForm::FormImpl::ApplyPosition() {
  if (position == poDesigned) {
    widget->move(designedLeft, designedTop);
    return;
  }
  QScreen* screen = widget->screen() ? widget->screen() : QGuiApplication::primaryScreen();
  if (!screen) return;
  widget->adjustSize();
  QRect frame = widget->frameGeometry();
  frame.moveCenter(screen->availableGeometry().center());
  widget->move(frame.topLeft());
}

void TForm::FormImpl::Closed() {
  visible = false;
  if (modalLoop) {
    modalResult = mrCancel;
    modalLoop->quit();
  } else if (Application->MainForm() == self && Application->impl().mainLoop) {
    Application->impl().mainLoop->quit();
  }
}

TForm::TForm(TComponent* AOwner) : TWinControl(AOwner, std::make_unique<FormImpl>()) {
  FormImpl& f = form();
  f.font.OnChange = [&f] { f.ApplyFont(); };
  f.ApplyFont();
  SetColor(clBtnFace);
  tk::OnEvent(f.widget.data(), QEvent::Close, [&f](QEvent*) {
    f.Closed();
    return false;  // the window hides itself
  });
  WatchActivation();
  f.WatchClient();
}

TForm::~TForm() {
  // The controls go first, each with its own widget, so that freeing the window afterwards
  // finds no control widget left to free twice.
  DestroyComponents();
  if (Application->impl().mainForm == this) Application->impl().mainForm = nullptr;
}

TForm::FormImpl& TForm::form() const {
  return static_cast<FormImpl&>(impl());
}

const std::string& TForm::Caption() const {
  return form().caption;
}

void TForm::SetCaption(const std::string& Value) {
  form().caption = Value;
  form().window()->setWindowTitle(tk::ToQString(Value));
}

int TForm::ClientWidth() const {
  return form().client->width();
}
int TForm::ClientHeight() const {
  return form().client->height();
}
void TForm::SetClientWidth(int Value) {
  form().client->setFixedWidth(Value);
}
void TForm::SetClientHeight(int Value) {
  form().client->setFixedHeight(Value);
}

int TForm::Left() const {
  return Visible() ? form().window()->x() : form().designedLeft;
}
int TForm::Top() const {
  return Visible() ? form().window()->y() : form().designedTop;
}

void TForm::SetBounds(int ALeft, int ATop, int AWidth, int AHeight) {
  form().designedLeft = ALeft;
  form().designedTop = ATop;
  SetClientWidth(AWidth);
  SetClientHeight(AHeight);
  if (Visible()) form().ApplyPosition();
}

TPosition TForm::Position() const {
  return form().position;
}
void TForm::SetPosition(TPosition Value) {
  form().position = Value;
}

TBorderStyle TForm::BorderStyle() const {
  return form().borderStyle;
}

void TForm::SetBorderStyle(TBorderStyle Value) {
  form().borderStyle = Value;
  form().ApplyFlags();
}

TColor TForm::Color() const {
  return form().color;
}

void TForm::SetColor(TColor Value) {
  form().color = Value;
  for (QWidget* w : {form().window(), form().client.data()}) {
    QPalette p = w->palette();
    p.setColor(QPalette::Window, tk::ToQColor(Value));
    w->setPalette(p);
  }
}

TFont* TForm::Font() {
  return &form().font;
}

TMainMenu* TForm::Menu() const {
  return form().menu;
}

void TForm::SetMenu(TMainMenu* Value) {
  FormImpl& f = form();
  if (f.menu == Value) return;
  if (f.menu) {
    if (QMenuBar* old = f.menu->menuImpl().bar) {
      f.layout->setMenuBar(nullptr);
      old->setParent(nullptr);
    }
  }
  f.menu = Value;
  if (Value) {
    QMenuBar* bar = Value->menuImpl().bar;
    // The platform's bar is 19 pixels high; a larger font makes it taller.
    bar->setMinimumHeight(19);
    bar->setParent(f.window());
    f.layout->setMenuBar(bar);
    bar->show();
  }
}

void TForm::Show() {
  FormImpl& f = form();
  f.visible = true;
  if (!f.window()->isVisible()) f.ApplyPosition();
  f.window()->show();
  f.window()->raise();
  f.window()->activateWindow();
}

void TForm::Hide() {
  form().visible = false;
  form().window()->hide();
}

TModalResult TForm::ShowModal() {
  FormImpl& f = form();
  if (f.modalLoop) throw Exception("The form is already shown modally");
  QWidget* window = f.window();
  window->hide();
  window->setWindowModality(Qt::ApplicationModal);
  f.modalResult = mrNone;
  Show();
  QEventLoop loop;
  f.modalLoop = &loop;
  QTimer::singleShot(0, &loop, [this] {
    if (auto& hook = tk::ModalHook()) tk::Guarded([&] { hook(this); });
  });
  if (f.modalResult == mrNone) loop.exec(QEventLoop::DialogExec);
  f.modalLoop = nullptr;
  window->hide();
  window->setWindowModality(Qt::NonModal);
  f.visible = false;
  return mrCancel;
}

void TForm::Close() {
  form().window()->close();
}

void TForm::DoCreate() {
  if (OnCreate) tk::Guarded([this] { OnCreate(this); });
}

void TForm::WatchActivation() {
  tk::OnEvent(form().window(), QEvent::WindowActivate, [this](QEvent*) {
    if (OnActivate) tk::Guarded([this] { OnActivate(this); });
    return false;
  });
}

bool TForm::Active() const {
  return form().window()->isActiveWindow();
}

void TForm::Alert() {
  if (Active()) return;
  ++form().alerts;
  QApplication::alert(form().window());
}

// Never freed: the forms and Qt go in Finalize, before the program's static objects do.
TApplication* Application = new TApplication;

TApplication::TApplication() : TComponent(nullptr), d(std::make_unique<Impl>()) {}

bool TApplication::DesktopGiven() {
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "WAYLAND_SOCKET", "QT_QPA_PLATFORM"}) {
    const char* value = std::getenv(name);
    if (value && *value) return true;
  }
  return false;
}

void TApplication::Initialize(int& argc, char** argv) {
  if (d->app) return;
  d->app = std::make_unique<QApplication>(argc, argv);
  // Only the main form's close ends the program, not the last window that closes.
  QApplication::setQuitOnLastWindowClosed(false);
  // The menu bar, its menus and the error box take the default font, as on the platform.
  QApplication::setFont(tk::ToQFont(TFont()));
  tk::SetErrorBoxTitle(d->title);
}

bool TApplication::Initialized() const {
  return d->app != nullptr;
}

const std::string& TApplication::Title() const {
  return d->title;
}

void TApplication::SetTitle(const std::string& Value) {
  d->title = Value;
  tk::SetErrorBoxTitle(Value);
}

TForm* TApplication::MainForm() const {
  return d->mainForm;
}

void TApplication::FormCreated(TForm* Form) {
  if (!d->mainForm) d->mainForm = Form;
  Form->DoCreate();
}

void TApplication::Run() {
  if (d->mainForm) {
    d->mainForm->Show();
    QEventLoop loop;
    d->mainLoop = &loop;
    if (d->mainForm->Visible()) loop.exec();
    d->mainLoop = nullptr;
  }
  Finalize();
}

void TApplication::ProcessMessages() {
  QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void TApplication::Finalize() {
  if (d->mainLoop) d->mainLoop->quit();
  DestroyComponents();
  d->mainForm = nullptr;
  d->app.reset();
}
