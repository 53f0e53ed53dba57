// The state of menus, free of any platform; inside the toolkit only.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "toolkit/core/lifetime.h"
#include "toolkit/core/private.h"
#include "toolkit/core/widgetset.h"
#include "toolkit/menus.h"

struct TMenuItem::Impl {
  std::unique_ptr<tk::ws::MenuItemPeer> peer;
  std::string caption;
  bool checked = false;
  bool enabled = true;
  TMenuItem* parent = nullptr;
  std::vector<TMenuItem*> items;
  tk::Lifetime lifetime;
};

struct TMainMenu::Impl {
  std::unique_ptr<tk::ws::MainMenuPeer> peer;
  // The forms that show the menu; each lets go of it when the menu is freed.
  std::vector<TForm*> forms;
};
