// The state of forms and the application, free of any platform; inside the toolkit only.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "toolkit/core/control.h"
#include "toolkit/forms.h"

struct TForm::Impl : TControl::Impl {
  Impl();

  tk::ws::FormPeer& form() const { return static_cast<tk::ws::FormPeer&>(*peer); }
  // Hides the form and ends its modal run, or for the main form Application->Run().
  void Closed();

  std::string caption;
  TPosition position = poDesigned;
  TBorderStyle borderStyle = bsSingle;
  TColor color = clBtnFace;
  TFont font;
  TMainMenu* menu = nullptr;
  TControl* activeControl = nullptr;
  tk::Lifetime::Observer activeControlLife = tk::Lifetime().Observe();
  tk::ws::Loop* modalLoop = nullptr;
  TModalResult modalResult = mrNone;
  bool active = false;
  int alerts = 0;  // how often Alert asked for attention
};

struct TApplication::Impl {
  TFace face = TFace::Desktop;
  std::string title = "Nuvak";
  TForm* mainForm = nullptr;
  tk::ws::Loop* mainLoop = nullptr;
  // The forms in their modal runs, the innermost last.
  std::vector<TForm*> modalForms;
};
