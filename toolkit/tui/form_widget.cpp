#include "toolkit/tui/form_widget.h"

#include <algorithm>

#include "base/textcodec.h"
#include "toolkit/comctrls.h"
#include "toolkit/tui/holder.h"
#include "toolkit/tui/memo_widget.h"

namespace tk::tui {
namespace {

// The fewest columns the main form's transcript keeps when the terminal is narrower than the
// window's design: as wide as the widest dialog (the About box), so that a terminal that shows
// the window shows every dialog it opens.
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
  if (IsMain()) {
    // The transcript gives up columns down to a readable width: the window fits a terminal
    // narrower than its design.
    const TCellRect grower = DesignedGrower(0, 0);
    const int spare = std::max(0, grower.W - kNarrowestGrower);
    return {cols - spare, rows + (FMenuBar.Menu() ? 1 : 0)};
  }
  return {cols + 2, rows + 2};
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
  // A dialog opens on the first control of its order; the main window where typing goes, as a
  // terminal's chat program does (its transcript may come first in the order).
  TWidget* first = chain.front();
  if (IsMain())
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

TCellRect TFormWidget::DesignedGrower(int OriginX, int OriginY) const {
  TCellRect grower;
  for (int i = 0; i < Form()->ControlCount(); ++i) {
    const TControl* c = Form()->Controls(i);
    if (!c->Visible() || !dynamic_cast<TMemoWidget*>(WidgetOf(c))) continue;
    const TCellRect r = CellsOf({c->Left(), c->Top(), c->Width(), c->Height()}, OriginX, OriginY);
    if (r.W * r.H > grower.W * grower.H) grower = r;
  }
  return grower;
}

TCellRect TFormWidget::Stretch(const TControl*, const TCellRect& Designed) const {
  if (FGrower.Empty()) return Designed;
  // Wider than the design, or narrower down to the transcript's narrowest.
  const int dx = std::max(kNarrowestGrower - FGrower.W, FClient.W - ColumnAt(FClientWidth));
  const int dy = std::max(0, FClient.H - RowAt(FClientHeight));
  int left = Designed.X, top = Designed.Y, right = Designed.Right(), bottom = Designed.Bottom();
  const int formRight = FClient.X + ColumnAt(FClientWidth);
  if (left >= FGrower.Right()) left += dx;
  if (right >= FGrower.Right() || right >= formRight - 1) right += dx;
  if (top >= FGrower.Bottom()) top += dy;
  if (bottom >= FGrower.Bottom()) bottom += dy;
  return {left, top, right - left, bottom - top};
}

void TFormWidget::Paint(TCanvas& Canvas, int Cols, int Rows, bool Top) {
  ForgetDrawn(Form());
  TWidget* focused = Top ? Focused() : nullptr;
  Screen().SetDrawingFocus(focused);
  const std::u32string caption = ShowControls(DecodeBytes(Form()->Caption()));
  if (IsMain()) {
    const int bar = FMenuBar.Menu() ? 1 : 0;
    FBox = {0, 0, Cols, Rows};
    FClient = {0, bar, Cols, Rows - bar};
    Canvas.Fill(FBox, A_NORMAL);
    // The largest memo (a transcript) takes what the terminal has beyond the designed size; a
    // form without one keeps its designed layout.
    FGrower = DesignedGrower(FClient.X, FClient.Y);
    DrawChildren(Canvas, Form(), FClient, focused,
                 [this](const TControl* c, const TCellRect& r) { return Stretch(c, r); });
    // Last, so that the menu drops over the controls.
    FMenuBar.Draw(Canvas, 0, Cols);
  } else {
    const int w = ColumnAt(FClientWidth) + 2, h = RowAt(FClientHeight) + 2;
    FBox = {(Cols - w) / 2, (Rows - h) / 2, w, h};
    FClient = FBox.Inset(1);
    Canvas.Fill(FBox, A_NORMAL);
    Canvas.Box(FBox, Top ? A_BOLD : A_NORMAL);
    Canvas.Title(FBox, caption, A_BOLD);
    DrawChildren(Canvas, Form(), FClient, focused);
  }
}

void TFormWidget::TakeKey(const TInput& In) {
  if (FMenuBar.Key(In)) return;
  if (In.Key == VK_F10 && !In.Shift && FMenuBar.Menu()) return FMenuBar.OpenFirst();
  const char32_t letter = In.Char ? In.Char : In.Key;
  if ((In.Shift & ssAlt) && letter) {
    if (FMenuBar.AccessKey(letter)) return;
    if (AccessControl(letter)) return;
  }
  if (In.Key == VK_TAB && (In.Shift & ~ssShift) == 0) return MoveFocus(In.Shift ? -1 : 1);
  if (TWidget* focused = Focused()) {
    if (focused->Key(In) || !Alive(this)) return;
  }
  // The transcript scrolls from wherever the focus is.
  if ((In.Key == VK_PRIOR || In.Key == VK_NEXT) && !In.Shift)
    if (TMemoWidget* memo = MainMemo()) memo->ScrollPages(In.Key == VK_PRIOR ? -1 : 1);
}

void TFormWidget::TakeMouse(const TInput& In) {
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
