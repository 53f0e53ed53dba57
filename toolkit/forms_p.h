// The Qt side of forms and the application; inside the toolkit only.
#pragma once

#include <QApplication>
#include <QEventLoop>
#include <QMenuBar>
#include <QPointer>
#include <QVBoxLayout>
#include <memory>

#include "toolkit/control_p.h"
#include "toolkit/forms.h"

struct TForm::Impl : TControl::Impl {
  Impl();

  QWidget* window() const { return widget.data(); }
  void ApplyFlags();
  void ApplyFont();
  void ApplyPosition();
  // A close from any side: Close(), the title bar, the system menu.
  void Closed();

  QVBoxLayout* layout = nullptr;
  std::string caption;
  int designedLeft = 0;
  int designedTop = 0;
  TPosition position = poDesigned;
  TBorderStyle borderStyle = bsSingle;
  TColor color = clBtnFace;
  TFont font;
  // The menu and its bar, which goes when the menu is freed: the form holds no menu after that.
  TMainMenu* menu = nullptr;
  QPointer<QMenuBar> menuBar;
  QEventLoop* modalLoop = nullptr;
  TModalResult modalResult = mrNone;
  int alerts = 0;  // how often Alert asked for attention
};

struct TApplication::Impl {
  std::unique_ptr<QApplication> app;
  std::string title = "Nuvak";
  TForm* mainForm = nullptr;
  QEventLoop* mainLoop = nullptr;
};
