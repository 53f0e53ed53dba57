#include "toolkit/tui/form_widget.h"

#include <algorithm>
#include <cstdlib>

#include "base/textcodec.h"
#include "toolkit/comctrls.h"
#include "toolkit/menus.h"
#include "toolkit/stdctrls.h"
#include "toolkit/tui/holder.h"
#include "toolkit/tui/memo_widget.h"

namespace tk::tui {
namespace {

// The fewest columns the main form's widest control that takes the width (its transcript)
// keeps when the terminal is narrower than the window's design: as wide as the widest dialog
// (the About box), so that a terminal that shows the window shows every dialog it opens.
constexpr int kNarrowestGrower = 70;

// Calls Fn for every widget on Holder, down into every page.
template <class Fn>
void ForEachWidget(const TWinControl* Holder, const Fn& Do) {
  for (int i = 0; i < Holder->ControlCount(); ++i) {
    const TControl* child = Holder->Controls(i);
    if (TWidget* widget = WidgetOf(child)) Do(widget);
    if (const auto* holder = dynamic_cast<const TWinControl*>(child)) ForEachWidget(holder, Do);
    if (const auto* pages = dynamic_cast<const TPageControl*>(child))
      for (int p = 0; p < pages->PageCount(); ++p) ForEachWidget(pages->Pages(p), Do);
  }
}

}  // namespace

bool TFormWidget::IsMain() const {
  return Application && Application->MainForm() == Control;
}

void TFormWidget::SetClientSize(int Width, int Height) {
  FClientWidth = Width;
  FClientHeight = Height;
  Invalidate();
}

void TFormWidget::SetMenu(ws::MainMenuPeer*) {
  FMenuBar.SetMenu(Form()->Menu());
  Invalidate();
}

void TFormWidget::Show(TPosition, int, int) {
  const auto& layers = Screen().Layers();
  // Shown again (new bounds): it keeps its place, under a modal dialog if one is over it.
  if (std::find(layers.begin(), layers.end(), static_cast<TLayer*>(this)) != layers.end())
    return Invalidate();
  Screen().Raise(this);
  // A form opens with the focus on the first control of its order that can take it.
  FFocused = nullptr;
}

void TFormWidget::SetActiveControl(ws::ControlPeer*) {
  // Focused() takes up the form's active control again, at once if the form shows.
  FFocused = nullptr;
  Invalidate();
}

void TFormWidget::Hide() {
  FMenuBar.Close();
  Screen().Remove(this);
}

ws::TRect TFormWidget::ScreenBounds() const {
  return {PixelsOfColumns(FClient.X), FClient.Y * kPixelsPerRow, PixelsOfColumns(FClient.W),
          FClient.H * kPixelsPerRow};
}

void TFormWidget::Alert() {
  if (Screen().OnBell) Screen().OnBell();
}

void TFormWidget::CloseAsked() {
  FMenuBar.Close();
  core::FormCloseAsked(Form());
}

std::pair<int, int> TFormWidget::Needs() const {
  const int cols = ColumnAt(FClientWidth), rows = RowAt(FClientHeight);
  if (IsMain()) return {cols - SpareColumns(), rows + (FMenuBar.Menu() ? 1 : 0)};
  return {cols + 2, rows + 2};
}

int TFormWidget::SpareColumns() const {
  // The width each control had as designed: what it has now, less what the form gained.
  const int gained = Form()->ClientWidth() - FClientWidth;
  int widest = 0;
  for (int i = 0; i < Form()->ControlCount(); ++i) {
    const TControl* c = Form()->Controls(i);
    const bool takesWidth =
        c->Align() == alNone && (c->Anchors() & akLeft) && (c->Anchors() & akRight);
    if (!c->Visible() || !takesWidth) continue;
    const TCellRect r = CellsOf({c->Left(), c->Top(), c->Width() - gained, c->Height()}, 0, 0);
    widest = std::max(widest, r.W);
  }
  return std::max(0, widest - kNarrowestGrower);
}

void TFormWidget::Fit(int Cols, int Rows) {
  if (!IsMain()) {
    FExtraRows = 0;
    FGrown = nullptr;
    const int room = Rows - (RowAt(FClientHeight) + 2);
    for (int i = 0; i < Form()->ControlCount() && room > 0; ++i) {
      const TControl* c = Form()->Controls(i);
      auto* memo = dynamic_cast<const TMemo*>(c);
      auto* widget = dynamic_cast<TMemoWidget*>(WidgetOf(c));
      if (!memo || !widget || !c->Visible() || memo->ScrollBars() != ssNone) continue;
      const TCellRect cells = CellsOf({c->Left(), c->Top(), c->Width(), c->Height()}, 0, 0);
      const int lacking = std::min(room, widget->RowsNeeded(cells.W) - cells.H);
      if (lacking > FExtraRows) FExtraRows = lacking, FGrown = c;
    }
    return;
  }
  // The client area is the terminal below the menu bar: the designed size and the pixels of
  // the whole cells gained or given up, so that an edge that keeps to the right or the bottom
  // moves by whole cells (an odd count of columns stands for half a pixel more, taken up).
  const int cols = Cols - ColumnAt(FClientWidth);
  const int rows = Rows - (FMenuBar.Menu() ? 1 : 0) - RowAt(FClientHeight);
  const int halfPixels = std::abs(cols) * kHalfPixelsPerColumn + 1;
  const int width = FClientWidth + (cols < 0 ? -(halfPixels / 2) : halfPixels / 2);
  const int height = FClientHeight + rows * kPixelsPerRow;
  if (width != Form()->ClientWidth() || height != Form()->ClientHeight())
    core::Resized(Form(), width, height);
}

std::vector<TWidget*> TFormWidget::FocusChain() const {
  std::vector<TWidget*> chain;
  CollectFocus(Form(), chain);
  return chain;
}

TWidget* TFormWidget::Focused() {
  const std::vector<TWidget*> chain = FocusChain();
  if (Alive(FFocused) && std::find(chain.begin(), chain.end(), FFocused) != chain.end())
    return FFocused;
  FFocused = nullptr;
  if (chain.empty()) return nullptr;
  // A form opens on its active control; else a dialog on the first control of its order, the
  // main window where typing goes, as a terminal's chat program does (its transcript may come
  // first in the order).
  TWidget* first = chain.front();
  TWidget* wanted = WidgetOf(Form()->ActiveControl());
  if (wanted && std::find(chain.begin(), chain.end(), wanted) != chain.end())
    first = wanted;
  else if (IsMain())
    for (TWidget* widget : chain)
      if (widget->TakesTyping()) {
        first = widget;
        break;
      }
  Focus(first, true);
  return FFocused;
}

void TFormWidget::Focus(TWidget* Widget, bool ByKey) {
  if (Widget == FFocused) return;
  FFocused = Widget;
  if (ByKey && Widget) Widget->Entered();
  Invalidate();
}

void TFormWidget::MoveFocus(int Step) {
  const std::vector<TWidget*> chain = FocusChain();
  if (chain.empty()) return;
  const auto n = static_cast<std::ptrdiff_t>(chain.size());
  const auto at = std::find(chain.begin(), chain.end(), Focused());
  const std::ptrdiff_t from = at == chain.end() ? 0 : at - chain.begin();
  Focus(chain[static_cast<std::size_t>((from + Step + n) % n)], true);
}

bool TFormWidget::AccessControl(char32_t Letter) {
  for (TWidget* widget : FocusChain()) {
    const TAccessCaption* caption = widget->AccessCaption();
    if (!caption || !IsAccessKey(*caption, Letter)) continue;
    Focus(widget, false);
    widget->Access();
    return true;
  }
  return false;
}

TMemoWidget* TFormWidget::MainMemo() const {
  TMemoWidget* best = nullptr;
  ForEachWidget(Form(), [&](TWidget* widget) {
    auto* memo = dynamic_cast<TMemoWidget*>(widget);
    if (memo && !memo->Drawn.Empty() &&
        (!best || memo->Drawn.W * memo->Drawn.H > best->Drawn.W * best->Drawn.H))
      best = memo;
  });
  return best;
}

TCellRect TFormWidget::PlaceInGrownBox(const TControl* Child, const TCellRect& Cells) const {
  if (!FGrown || FExtraRows <= 0) return Cells;
  if (Child == FGrown) return {Cells.X, Cells.Y, Cells.W, Cells.H + FExtraRows};
  const TCellRect grown = CellsOf(
      {FGrown->Left(), FGrown->Top(), FGrown->Width(), FGrown->Height()}, FClient.X, FClient.Y);
  if (Cells.Y >= grown.Bottom()) return {Cells.X, Cells.Y + FExtraRows, Cells.W, Cells.H};
  return Cells;
}

void TFormWidget::Paint(TCanvas& Canvas, int Cols, int Rows, bool Top) {
  ForgetDrawn(Form());
  TWidget* focused = Top ? Focused() : nullptr;
  Screen().SetDrawingFocus(focused);
  if (IsMain()) {
    const int bar = FMenuBar.Menu() ? 1 : 0;
    FBox = {0, 0, Cols, Rows};
    FClient = {0, bar, Cols, Rows - bar};
    Canvas.Fill(FBox, A_NORMAL);
    // The core laid the controls out for the terminal's size (Fit).
    DrawChildren(Canvas, Form(), FClient, focused);
    // Last, so that the menu drops over the controls.
    FMenuBar.Draw(Canvas, 0, Cols);
    if (!FKeyed) DrawMenuHint(Canvas, Cols);
  } else {
    const int w = ColumnAt(FClientWidth) + 2, h = RowAt(FClientHeight) + 2 + FExtraRows;
    FBox = {(Cols - w) / 2, (Rows - h) / 2, w, h};
    FClient = FBox.Inset(1);
    Canvas.Fill(FBox, A_NORMAL);
    Canvas.Box(FBox, Top ? A_BOLD : A_NORMAL);
    Canvas.Title(FBox, VisibleText(Form()->Caption()), A_BOLD);
    DrawChildren(Canvas, Form(), FClient, focused,
                 [this](const TControl* c, const TCellRect& r) { return PlaceInGrownBox(c, r); });
  }
}

void TFormWidget::DrawMenuHint(TCanvas& Canvas, int Cols) {
  const TMainMenu* menu = Form()->Menu();
  if (!menu || FMenuBar.IsOpen() || menu->Items()->Count() == 0) return;
  const TAccessCaption first = ParseCaption(menu->Items()->Items(0)->Caption());
  std::u32string hint = U"F10";
  if (first.Key) hint += U" or Alt+" + std::u32string(1, first.Text[first.Marked]);
  hint += U": menu ";
  // Only where the bar's titles leave room for it.
  int titles = 1;
  for (int i = 0; i < menu->Items()->Count(); ++i)
    titles += static_cast<int>(ParseCaption(menu->Items()->Items(i)->Caption()).Text.size()) + 2;
  const int x = Cols - static_cast<int>(hint.size());
  if (x > titles) Canvas.Text(x, 0, hint, A_REVERSE);
}

void TFormWidget::TakeKey(const TInput& In) {
  if (!FKeyed) {
    FKeyed = true;
    Invalidate();
  }
  if (FMenuBar.Key(In)) return;
  if (In.Key == VK_F10 && !In.Shift && FMenuBar.Menu()) return FMenuBar.OpenFirst();
  const char32_t letter = In.Char ? In.Char : In.Key;
  if ((In.Shift & ssAlt) && letter) {
    if (FMenuBar.AccessKey(letter)) return;
    if (AccessControl(letter)) return;
  }
  if (In.Key == VK_TAB && (In.Shift & ~ssShift) == 0) return MoveFocus(In.Shift ? -1 : 1);
  // Esc cancels a dialog as its close box does.
  if (In.Key == VK_ESCAPE && !In.Shift) {
    FMenuBar.Close();
    if (core::FormCancelAsked(Form())) return;
  }
  if (TWidget* focused = Focused()) {
    if (focused->Key(In) || !Alive(this)) return;
  }
  // The transcript scrolls from wherever the focus is.
  TWidget* focused = Focused();
  core::PageKey(focused ? focused->Control : Form(), In.Key, In.Shift);
}

void TFormWidget::TakeMouse(const TInput& In) {
  if (!FKeyed) {
    FKeyed = true;
    Invalidate();
  }
  if (In.Mouse == TInput::TMouse::Click && FMenuBar.Click(In.X, In.Y)) return;
  if (In.Mouse != TInput::TMouse::Click) {
    TMemoWidget* memo = nullptr;
    ForEachWidget(Form(), [&](TWidget* widget) {
      if (auto* m = dynamic_cast<TMemoWidget*>(widget); m && m->Drawn.Contains(In.X, In.Y))
        memo = m;
    });
    if (!memo) memo = MainMemo();
    if (memo) memo->ScrollRows(In.Mouse == TInput::TMouse::WheelUp ? -3 : 3);
    return;
  }
  // The control drawn last at the cell is the one on top.
  TWidget* hit = nullptr;
  ForEachWidget(Form(), [&](TWidget* widget) {
    if (widget->Drawn.Contains(In.X, In.Y) && Reachable(widget->Control)) hit = widget;
  });
  if (!hit) return;
  const std::vector<TWidget*> chain = FocusChain();
  if (std::find(chain.begin(), chain.end(), hit) != chain.end()) Focus(hit, false);
  hit->Click(In.X, In.Y);
}

}  // namespace tk::tui
