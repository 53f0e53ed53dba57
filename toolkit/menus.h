// The main menu of a form and its items.
#pragma once

#include <memory>
#include <string>

#include "base/classes.h"
#include "toolkit/controls.h"

// One command or submenu. The caption's & marks the access key; the caption "-" makes a
// separator line.
class TMenuItem : public TComponent {
 public:
  explicit TMenuItem(TComponent* AOwner);
  // Leaves its parent item and takes its own items off it.
  ~TMenuItem() override;

  const std::string& Caption() const;
  void SetCaption(const std::string& Value);
  // The check mark. Choosing the item does not change it; its OnClick handler may.
  bool Checked() const;
  void SetChecked(bool Value);
  bool Enabled() const;
  void SetEnabled(bool Value);

  // Appends an item to this item's submenu (or, on a main menu's Items, to the menu bar).
  void Add(TMenuItem* Item);
  int Count() const;
  TMenuItem* Items(int Index) const;  // EListError for an index that is not in the list
  TMenuItem* Parent() const;

  // Runs when the user chooses the item, inside the handler guard.
  TNotifyEvent OnClick;

  struct Impl;

 private:
  friend struct tk::PrivateAccess;
  std::unique_ptr<Impl> d;
};

// A form's menu bar; attach it with TForm::SetMenu.
class TMainMenu : public TComponent {
 public:
  explicit TMainMenu(TComponent* AOwner);
  ~TMainMenu() override;

  // The items on the menu bar are the items of this one.
  TMenuItem* Items() const { return FItems; }

  struct Impl;

 private:
  friend struct tk::PrivateAccess;
  std::unique_ptr<Impl> d;
  TMenuItem* FItems;
};
