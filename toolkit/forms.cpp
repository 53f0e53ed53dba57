/*
 * Each form is a parentless Qt window whose vertical layout holds an optional menu bar above a
 * fixed-size client widget, so the window's size always follows the client area and the bar. The
 * form's settings (caption, designed position, border style, colour, font) live in Impl, and the
 * Apply methods push them to Qt. A close from any side ends in Closed, which quits either the
 * form's nested modal loop or, for the main form, the loop that Application->Run started.
 * TApplication owns the QApplication, takes the first form created as its main form, runs a
 * QEventLoop until that form closes, and in Finalize frees every form before the QApplication
 * goes.
 */
#include "toolkit/forms.h"

#include <QCloseEvent>
#include <QMenuBar>
#include <QScreen>
#include <cstdlib>

#include "toolkit/forms_p.h"
#include "toolkit/graphics_p.h"
#include "toolkit/guard.h"
#include "toolkit/menus_p.h"
#include "toolkit/sysutils.h"
#include "toolkit/textcodec_p.h"

TForm::Impl::Impl() : TControl::Impl(new QWidget(nullptr, Qt::Window)) {
  visible = false;
  layout = new QVBoxLayout(widget);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  // The window takes the size of its client area plus the menu bar, and the user cannot change
  // it.
  layout->setSizeConstraint(QLayout::SetFixedSize);
  // 320×240 is the client size until SetBounds or SetClientWidth/Height change it; the window
  // grows by the height of any menu bar.
  client = new QWidget(widget);
  client->setFixedSize(320, 240);
  // Without this, the Window colour that SetColor puts in the client's palette would not be
  // painted.
  client->setAutoFillBackground(true);
  layout->addWidget(client);
  ApplyFlags();
}

void TForm::Impl::ApplyFlags() {
  // With CustomizeWindowHint the title bar shows only the buttons named here.
  Qt::WindowFlags flags = Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
  if (borderStyle != bsDialog) flags |= Qt::WindowMinimizeButtonHint;
  // setWindowFlags hides a visible window, so a form that was showing is shown again afterwards.
  const bool shown = widget->isVisible();
  widget->setWindowFlags(flags);
  if (shown) widget->show();
}

void TForm::Impl::ApplyFont() {
  client->setFont(tk::ToQFont(font));
}

void TForm::Impl::ApplyPosition() {
  if (position == poDesigned) {
    widget->move(designedLeft, designedTop);
    return;
  }
  // Before its first show the window may have no screen of its own. With no screen at all, the
  // window keeps its position.
  QScreen* screen = widget->screen() ? widget->screen() : QGuiApplication::primaryScreen();
  if (!screen) return;
  // The layout has to size the window first; otherwise frameGeometry would centre a stale size.
  // For example, a 330×280 frame on a 1920×1040 work area lands near (795, 380).
  widget->adjustSize();
  QRect frame = widget->frameGeometry();
  frame.moveCenter(screen->availableGeometry().center());
  widget->move(frame.topLeft());
}

// A modal run takes precedence: its result becomes mrCancel and only the nested loop ends. Any
// other form than the main one just becomes invisible.
void TForm::Impl::Closed() {
  visible = false;
  if (modalLoop) {
    modalResult = mrCancel;
    modalLoop->quit();
  } else if (Application->MainForm() == self && tk::Private(Application).mainLoop) {
    tk::Private(Application).mainLoop->quit();
  }
}

// The event handlers return false, so Qt goes on with the event itself; the close event then hides
// the window.
TForm::TForm(TComponent* AOwner) : TWinControl(AOwner, std::make_unique<Impl>()) {
  Impl& f = tk::Private(this);
  f.font.OnChange = [&f] { f.ApplyFont(); };
  f.ApplyFont();
  SetColor(clBtnFace);
  tk::OnEvent(f.widget.data(), QEvent::Close, [&f](QEvent*) {
    f.Closed();
    return false;  // the window hides itself
  });
  // A handler that throws is shown in the error box and does not reach Qt's event dispatch.
  tk::OnEvent(f.window(), QEvent::WindowActivate, [this](QEvent*) {
    if (OnActivate) tk::Guarded([this] { OnActivate(this); });
    return false;
  });
  f.WatchClient();
}

TForm::~TForm() {
  // The controls go first, each with its own widget, so that freeing the window afterwards
  // finds no control widget left to free twice.
  DestroyComponents();
  // Keeps MainForm() and Closed from seeing a freed form.
  if (tk::Private(Application).mainForm == this) tk::Private(Application).mainForm = nullptr;
}

const std::string& TForm::Caption() const {
  return tk::Private(this).caption;
}

void TForm::SetCaption(const std::string& Value) {
  tk::Private(this).caption = Value;
  tk::Private(this).window()->setWindowTitle(tk::ToQString(Value));
}

int TForm::ClientWidth() const {
  return tk::Private(this).client->width();
}
int TForm::ClientHeight() const {
  return tk::Private(this).client->height();
}
void TForm::SetClientWidth(int Value) {
  tk::Private(this).client->setFixedWidth(Value);
}
void TForm::SetClientHeight(int Value) {
  tk::Private(this).client->setFixedHeight(Value);
}

// While hidden, the designed position is reported, which is the one Show uses under poDesigned.
int TForm::Left() const {
  return Visible() ? tk::Private(this).window()->x() : tk::Private(this).designedLeft;
}
int TForm::Top() const {
  return Visible() ? tk::Private(this).window()->y() : tk::Private(this).designedTop;
}

// The width and height go to the client area. A hidden form takes the new place on its next Show.
void TForm::SetBounds(int ALeft, int ATop, int AWidth, int AHeight) {
  tk::Private(this).designedLeft = ALeft;
  tk::Private(this).designedTop = ATop;
  SetClientWidth(AWidth);
  SetClientHeight(AHeight);
  if (Visible()) tk::Private(this).ApplyPosition();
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
  tk::Private(this).ApplyFlags();
}

TColor TForm::Color() const {
  return tk::Private(this).color;
}

void TForm::SetColor(TColor Value) {
  Impl& f = tk::Private(this);
  f.color = Value;
  // Both widgets get the colour: the window's shows around the bar, and the client's fills the
  // client area.
  for (QWidget* w : {f.window(), f.client.data()}) {
    QPalette p = w->palette();
    p.setColor(QPalette::Window, tk::ToQColor(Value));
    w->setPalette(p);
  }
}

TFont* TForm::Font() {
  return &tk::Private(this).font;
}

TMainMenu* TForm::Menu() const {
  // The bar is held by a QPointer, which turns null when the menu frees it, so a freed menu reads
  // as no menu.
  return tk::Private(this).menuBar ? tk::Private(this).menu : nullptr;
}

void TForm::SetMenu(TMainMenu* Value) {
  Impl& f = tk::Private(this);
  if (Menu() == Value) return;
  // The old bar is taken out of the window so that it is not freed with it; it stays with its
  // menu.
  if (QMenuBar* old = f.menuBar) {
    f.layout->setMenuBar(nullptr);
    old->setParent(nullptr);
  }
  f.menu = Value;
  f.menuBar = Value ? tk::Private(Value).bar : nullptr;
  if (QMenuBar* bar = f.menuBar) {
    // The platform's bar is 19 pixels high; a larger font makes it taller.
    bar->setMinimumHeight(19);
    bar->setParent(f.window());
    f.layout->setMenuBar(bar);
    // The layout must not keep a bar that its menu has freed.
    QVBoxLayout* layout = f.layout;
    // The layout as context drops the connection if the layout goes first. The check leaves alone
    // a bar that has since replaced this one.
    QObject::connect(bar, &QObject::destroyed, layout, [layout, bar] {
      if (layout->menuBar() != bar) return;
      layout->setMenuBar(nullptr);
      layout->invalidate();  // the window shrinks to its client area
    });
    bar->show();
  }
}

void TForm::Show() {
  Impl& f = tk::Private(this);
  f.visible = true;
  // An already visible form is not moved again; only a hidden one is placed.
  if (!f.window()->isVisible()) f.ApplyPosition();
  f.window()->show();
  f.window()->raise();
  f.window()->activateWindow();
}

void TForm::Hide() {
  tk::Private(this).visible = false;
  tk::Private(this).window()->hide();
}

TModalResult TForm::ShowModal() {
  Impl& f = tk::Private(this);
  if (f.modalLoop) throw Exception("The form is already shown modally");
  QWidget* window = f.window();
  // Qt applies a change of modality only to a hidden window, so the form is hidden and then shown
  // again by Show.
  window->hide();
  window->setWindowModality(Qt::ApplicationModal);
  f.modalResult = mrNone;
  // The form counts as modal from the moment it shows.
  QEventLoop loop;
  f.modalLoop = &loop;
  Show();
  // If Show already ended the run (a handler closed the form), exec is skipped, because a quit
  // before exec would not stop it.
  if (f.modalResult == mrNone) loop.exec(QEventLoop::DialogExec);
  // The loop is local to this call, so the pointer must not outlive it.
  f.modalLoop = nullptr;
  window->hide();
  window->setWindowModality(Qt::NonModal);
  f.visible = false;
  return mrCancel;
}

void TForm::Close() {
  tk::Private(this).window()->close();
}

void TForm::DoCreate() {
  if (OnCreate) tk::Guarded([this] { OnCreate(this); });
}

bool TForm::Active() const {
  return tk::Private(this).window()->isActiveWindow();
}

void TForm::Alert() {
  // The count goes up only for alerts made while the form was not active.
  if (Active()) return;
  ++tk::Private(this).alerts;
  QApplication::alert(tk::Private(this).window());
}

bool TApplication::DesktopGiven() {
  // A variable set to an empty string counts as unset.
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "WAYLAND_SOCKET", "QT_QPA_PLATFORM"}) {
    const char* value = std::getenv(name);
    if (value && *value) return true;
  }
  return false;
}

// Never freed: the forms and Qt go in Finalize, before the program's static objects do.
TApplication* Application = new TApplication;

TApplication::TApplication() : TComponent(nullptr), d(std::make_unique<Impl>()) {}

void TApplication::Initialize(int& argc, char** argv, TFace Face) {
  // A second call does nothing once the QApplication exists. Any other face throws before a
  // QApplication is made.
  if (d->app) return;
  if (Face != TFace::Desktop) throw Exception("The terminal face is not built into this program.");
  d->app = std::make_unique<QApplication>(argc, argv);
  // Only the main form's close ends the program, not the last window that closes.
  QApplication::setQuitOnLastWindowClosed(false);
  // The menu bar, its menus and the error box take the default font, as on the platform.
  QApplication::setFont(tk::ToQFont(TFont()));
  tk::SetErrorBoxTitle(d->title);
}

TFace TApplication::Face() const {
  return TFace::Desktop;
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
  // Only the first form becomes the main form. OnCreate runs once the whole derived form is built,
  // since CreateForm calls this after the constructor.
  if (!d->mainForm) d->mainForm = Form;
  Form->DoCreate();
}

void TApplication::Run() {
  // With no main form, Run goes straight to Finalize. The loop runs only if Show left the form
  // visible; mainLoop is published so that Closed can quit it.
  if (d->mainForm) {
    d->mainForm->Show();
    QEventLoop loop;
    d->mainLoop = &loop;
    if (d->mainForm->Visible()) loop.exec();
    d->mainLoop = nullptr;
  }
  Finalize();
}

void TApplication::Finalize() {
  // A Finalize from inside a handler ends Run's loop too. The forms go first because their widgets
  // need the QApplication alive.
  if (d->mainLoop) d->mainLoop->quit();
  DestroyComponents();
  d->mainForm = nullptr;
  d->app.reset();
}
