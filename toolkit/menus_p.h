// The Qt side of menus; inside the toolkit only.
#pragma once

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <vector>

#include "toolkit/menus.h"
#include "toolkit/private_p.h"

struct TMenuItem::Impl {
  QPointer<QAction> action;
  QPointer<QMenu> submenu;  // made when the first item is added
  QPointer<QMenuBar> bar;   // set on a main menu's Items: its items go on the bar
  std::string caption;
  bool checked = false;
  TMenuItem* parent = nullptr;
  std::vector<TMenuItem*> items;

  // Where this item's own items are shown.
  QWidget* Container();
};

struct TMainMenu::Impl {
  QPointer<QMenuBar> bar;
};
