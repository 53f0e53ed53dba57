// A form's menu bar on the terminal's first row, and the menu that drops from it.
#pragma once

#include <vector>

#include "toolkit/menus.h"
#include "toolkit/tui/canvas.h"
#include "toolkit/tui/input.h"

namespace tk::tui {

class TMenuBar {
 public:
  // The bar of Menu; nullptr draws nothing and takes nothing.
  void SetMenu(TMainMenu* Menu);
  TMainMenu* Menu() const { return FMenu; }

  bool IsOpen() const { return FTitle >= 0; }
  // F10: the first menu drops.
  void OpenFirst();
  void Close();

  // The bar on row Y, Cols wide; below it the open menu.
  void Draw(TCanvas& Canvas, int Y, int Cols);
  // While open, every key comes here: the arrows, Enter and the items' letters choose, Esc
  // and F10 close. Returns whether a key was used.
  bool Key(const TInput& In);
  // Alt+letter on the bar: drops that menu, or chooses a title that has no menu. False when no
  // title has that letter.
  bool AccessKey(char32_t Letter);
  // A click on the bar or in the open menu; any other click closes it. False when the click is
  // not for the menu.
  bool Click(int X, int Y);

 private:
  int TitleCount() const;
  TMenuItem* Title(int Index) const;
  static bool Selectable(const TMenuItem* Item);
  void OpenTitle(int Index);
  void MoveItem(int Step);
  // Closes the menu, then runs the item (which may show a modal dialog).
  void Choose(TMenuItem* Item);

  TMainMenu* FMenu = nullptr;
  int FTitle = -1;  // the title whose menu shows, -1 for none
  int FItem = -1;   // the item chosen in it
  // As last drawn.
  int FRow = 0;
  std::vector<std::pair<int, int>> FTitleCells;  // x and width of each title
  TCellRect FDropped;
};

}  // namespace tk::tui
