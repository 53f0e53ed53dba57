// Forms and the application object that owns them and runs the event loop.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "toolkit/controls.h"
#include "toolkit/graphics.h"

// Where a form appears when it is shown: at its Left and Top, or centred on the screen.
enum TPosition : uint8_t { poDesigned, poScreenCenter };

using TModalResult = int;
inline constexpr TModalResult mrNone = 0;
inline constexpr TModalResult mrOk = 1;
inline constexpr TModalResult mrCancel = 2;

class TMainMenu;

// Where the program shows its forms: as desktop windows, or as text in the terminal it runs in.
enum class TFace : uint8_t { Desktop, Terminal };

// A top-level window. Its client area, where controls are placed, opens at exactly the designed
// size in logical pixels; a menu bar is added above it, outside that area. A sizeable form may
// grow beyond it (its controls follow their Align and Anchors), never shrink below it.
class TForm : public TWinControl {
 public:
  // The owner is normally Application. The form starts hidden.
  explicit TForm(TComponent* AOwner);
  // Frees the form's components first, then its window.
  ~TForm() override;

  void SetParent(TWinControl*) = delete;  // a form is always a top-level window

  const std::string& Caption() const;
  void SetCaption(const std::string& Value);

  int ClientWidth() const;
  int ClientHeight() const;
  void SetClientWidth(int Value);
  void SetClientHeight(int Value);
  // Left and Top place the window on the screen (used with poDesigned); Width and Height are
  // those of the client area.
  int Left() const override;
  int Top() const override;
  int Width() const override { return ClientWidth(); }
  int Height() const override { return ClientHeight(); }
  void SetBounds(int ALeft, int ATop, int AWidth, int AHeight) override;

  TPosition Position() const;
  void SetPosition(TPosition Value);
  // bsSingle: title bar with system menu, minimise and close boxes. bsDialog: close box only.
  // Neither can be resized or maximised. bsSizeable: as bsSingle, resizable and with a maximise
  // box.
  TBorderStyle BorderStyle() const;
  void SetBorderStyle(TBorderStyle Value);
  TColor Color() const;
  void SetColor(TColor Value);
  // The font of the client area, which every control on the form takes over.
  TFont* Font();

  TMainMenu* Menu() const;
  void SetMenu(TMainMenu* Value);

  // The control that takes the keyboard focus when the form shows, and at once when set while
  // it shows; nullptr (or one freed since) leaves the choice to the face (the first control in
  // the focus order).
  TControl* ActiveControl() const;
  void SetActiveControl(TControl* Value);

  bool Visible() const { return TControl::Visible(); }
  void SetVisible(bool Value) { Value ? Show() : Hide(); }
  void Show();
  void Hide();
  // Shows the form modally and runs a nested event loop until the form is closed, by Close()
  // or from its title bar. Other windows take no input meanwhile, but every
  // other event, socket events included, goes on being delivered. Returns the modal result:
  // mrCancel unless a handler set another one before the run ended.
  TModalResult ShowModal();
  // Hides the form; ends its modal run, and for the main form ends Application->Run().
  void Close();
  // What the modal run ends with: set by a handler before it closes the form (mrOk for the
  // button that accepts); a form closed without one set (its title bar, Esc) ends with mrCancel.
  TModalResult ModalResult() const;
  void SetModalResult(TModalResult Value);

  // Runs once the form is fully built, when Application->CreateForm made it.
  TNotifyEvent OnCreate;
  void DoCreate();

  // Whether the form is the window that takes the keyboard.
  bool Active() const;
  // Runs whenever the form becomes the active window.
  TNotifyEvent OnActivate;
  // Asks the desktop to draw the user's eye to the form (the window manager's urgency hint)
  // until the form is active again. Does nothing while it is active.
  void Alert();

  struct Impl;
};

// The application object: owns the forms and runs the event loop.
class TApplication : public TComponent {
 public:
  TApplication();

  // Whether the environment names a desktop to show windows on: an X display, a Wayland
  // display, or a platform chosen explicitly. Without one, Initialize cannot succeed.
  static bool DesktopGiven();

  // Sets up the windowing system of the face; call first, once. argc and argv must live as long
  // as the program. Raises Exception when the face cannot be shown (no terminal face built in).
  void Initialize(int& argc, char** argv, TFace Face = TFace::Desktop);
  bool Initialized() const;
  // The face chosen by Initialize (Desktop before it).
  TFace Face() const;

  // The title of the error box.
  const std::string& Title() const;
  void SetTitle(const std::string& Value);

  // Creates a form owned by the application; the first one becomes the main form.
  template <class T>
  void CreateForm(T*& Reference) {
    T* form = new T(this);
    Reference = form;
    FormCreated(form);
  }
  TForm* MainForm() const;

  // Shows the main form and runs the event loop until it closes; then frees every form (with
  // their components) and closes the windowing system.
  void Run();
  // Frees every form and closes the windowing system; Run ends with it.
  void Finalize();

  struct Impl;

 private:
  friend struct tk::PrivateAccess;
  void FormCreated(TForm* Form);

  std::unique_ptr<Impl> d;
};

// The one application object; it lives for the whole program.
extern TApplication* Application;
