#include "toolkit/stdctrls.h"

#include <deque>

#include "base/sysutils.h"
#include "base/textcodec.h"
#include "toolkit/core/control.h"
#include "toolkit/core/row_model.h"
#include "toolkit/core/widgetset.h"
#include "toolkit/guard.h"

// ---- TMemo

namespace {

// The lines as added, bounded by MaxLines and MaxBytes, and the row model that counts them for
// the view; the peer hears that they changed once per change, or once per update.
class MemoLines : public TStrings {
 public:
  explicit MemoLines(const TControl::Impl& AMemo) : FMemo(AMemo) {}

  int Add(const std::string& S) override {
    FLines.push_back(S);
    FBytes += S.size();
    FRows.Appended();
    // The oldest line goes once the bound is passed.
    DropBeyondBound();
    Changed();
    return static_cast<int>(FLines.size()) - 1;
  }

  // The view hears of the lines added in between once, at the outermost EndUpdate.
  void BeginUpdate() override { ++FUpdates; }
  void EndUpdate() override {
    if (FUpdates > 0 && --FUpdates == 0 && FPending) Changed();
  }

  void SetMaxLines(std::size_t Count) {
    FMaxLines = Count;
    if (DropBeyondBound()) Changed();
  }
  std::size_t MaxLines() const { return FMaxLines; }

  void SetMaxBytes(std::size_t Count) {
    FMaxBytes = Count;
    if (DropBeyondBound()) Changed();
  }
  std::size_t MaxBytes() const { return FMaxBytes; }

  void Clear() override {
    for (std::string& line : FLines) SecureClear(line);
    FLines.clear();
    FBytes = 0;
    FRows.Cleared();
    Changed();
  }

  int Count() const override { return static_cast<int>(FLines.size()); }

  const std::string& Strings(int Index) const override {
    if (Index < 0 || Index >= Count()) ThrowListIndexError(Index);
    return FLines[static_cast<size_t>(Index)];
  }

  tk::TRowModel& Rows() { return FRows; }

 private:
  void Changed() {
    FPending = FUpdates > 0;
    if (!FPending) static_cast<tk::ws::MemoPeer&>(*FMemo.peer).LinesChanged();
  }

  // The oldest lines go while there are more than MaxLines or they hold more than MaxBytes;
  // the newest line stays whatever its size. True when any went.
  bool DropBeyondBound() {
    std::size_t dropped = 0;
    while ((FMaxLines > 0 && FLines.size() > FMaxLines) ||
           (FMaxBytes > 0 && FBytes > FMaxBytes && FLines.size() > 1)) {
      FBytes -= FLines.front().size();
      SecureClear(FLines.front());
      FLines.pop_front();
      ++dropped;
    }
    FRows.Dropped(dropped);
    return dropped > 0;
  }

  const TControl::Impl& FMemo;
  std::deque<std::string> FLines;
  tk::TRowModel FRows;
  std::size_t FBytes = 0;     // of all the lines' text
  std::size_t FMaxLines = 0;  // 0: no bound
  std::size_t FMaxBytes = 0;  // 0: no bound
  int FUpdates = 0;
  bool FPending = false;  // a change that the view has not heard of, held for the update's end
};

}  // namespace

struct TMemo::Impl : TControl::Impl {
  Impl() : lines(*this) { tabStop = true; }

  tk::ws::MemoPeer& memo() const { return static_cast<tk::ws::MemoPeer&>(*peer); }

  MemoLines lines;
  bool readOnly = false;
  TScrollStyle scrollBars = ssNone;
  bool wordWrap = true;
  TBorderStyle borderStyle = bsSingle;
  TColor color = clWindow;
};

TMemo::TMemo(TComponent* AOwner) : TControl(AOwner, std::make_unique<Impl>()) {
  Impl& m = tk::Private(this);
  m.Attach(tk::ws::Require().CreateMemo(this));
  m.memo().SetScrollBars(m.scrollBars);
  m.memo().SetWordWrap(m.wordWrap);
  m.memo().SetBorderStyle(m.borderStyle);
  m.memo().SetColor(m.color);
}

TMemo::~TMemo() = default;

TStrings* TMemo::Lines() {
  return &tk::Private(this).lines;
}

namespace tk::ws {
MemoLineAt LinesOf(TMemo* Memo) {
  TStrings* lines = Memo->Lines();
  return [lines](std::size_t Index) -> const std::string& {
    return lines->Strings(static_cast<int>(Index));
  };
}
TRowModel& RowsOf(TMemo* Memo) {
  return tk::Private(Memo).lines.Rows();
}
}  // namespace tk::ws

int TMemo::MaxLines() const {
  return static_cast<int>(tk::Private(this).lines.MaxLines());
}
void TMemo::SetMaxLines(int Value) {
  tk::Private(this).lines.SetMaxLines(Value > 0 ? static_cast<std::size_t>(Value) : 0);
}
std::size_t TMemo::MaxBytes() const {
  return tk::Private(this).lines.MaxBytes();
}
void TMemo::SetMaxBytes(std::size_t Value) {
  tk::Private(this).lines.SetMaxBytes(Value);
}

bool TMemo::ReadOnly() const {
  return tk::Private(this).readOnly;
}
// Neither face's view takes typing: the property is the core's alone.
void TMemo::SetReadOnly(bool Value) {
  tk::Private(this).readOnly = Value;
}

TScrollStyle TMemo::ScrollBars() const {
  return tk::Private(this).scrollBars;
}

void TMemo::SetScrollBars(TScrollStyle Value) {
  tk::Private(this).scrollBars = Value;
  tk::Private(this).memo().SetScrollBars(Value);
}

bool TMemo::WordWrap() const {
  return tk::Private(this).wordWrap;
}

void TMemo::SetWordWrap(bool Value) {
  tk::Private(this).wordWrap = Value;
  tk::Private(this).memo().SetWordWrap(Value);
}

TBorderStyle TMemo::BorderStyle() const {
  return tk::Private(this).borderStyle;
}

void TMemo::SetBorderStyle(TBorderStyle Value) {
  tk::Private(this).borderStyle = Value;
  tk::Private(this).memo().SetBorderStyle(Value);
}

TColor TMemo::Color() const {
  return tk::Private(this).color;
}

void TMemo::SetColor(TColor Value) {
  tk::Private(this).color = Value;
  tk::Private(this).memo().SetColor(Value);
}

// ---- TEdit

struct TEdit::Impl : TControl::Impl {
  Impl() { tabStop = true; }
  ~Impl() override {
    SecureClear(bytes);
    SecureClear(shown);
    SecureClear(typed);
  }

  tk::ws::EditPeer& edit() const { return static_cast<tk::ws::EditPeer&>(*peer); }

  // The bytes last given to SetText, and the UTF-8 of how they show; Text() returns the bytes
  // unchanged while the edit still shows exactly that. What the user typed since, in UTF-8.
  // An edit may hold a password: every copy is wiped when it is replaced.
  std::string bytes;
  std::string shown;
  std::string typed;
  char passwordChar = 0;
};

TEdit::TEdit(TComponent* AOwner) : TControl(AOwner, std::make_unique<Impl>()) {
  Impl& e = tk::Private(this);
  e.Attach(tk::ws::Require().CreateEdit(this));
  e.edit().SetText(e.bytes);
  e.edit().SetPasswordChar(e.passwordChar);
}

std::string TEdit::Text() const {
  const Impl& edit = tk::Private(this);
  return edit.typed == edit.shown ? edit.bytes : edit.typed;
}

void TEdit::SetText(const std::string& Value) {
  Impl& edit = tk::Private(this);
  SecureClear(edit.bytes);
  SecureClear(edit.shown);
  SecureClear(edit.typed);
  edit.bytes = Value;
  std::u32string chars = tk::DecodeBytes(Value);
  edit.shown = tk::EncodeUtf8(chars);
  SecureClear(chars);
  edit.typed = edit.shown;
  edit.edit().SetText(Value);
}

char TEdit::PasswordChar() const {
  return tk::Private(this).passwordChar;
}

void TEdit::SetPasswordChar(char Value) {
  tk::Private(this).passwordChar = Value;
  tk::Private(this).edit().SetPasswordChar(Value);
}

namespace tk::core {

bool EditKeyDown(TEdit* Edit, TKey Key, TShiftState Shift) {
  if (!Edit->OnKeyDown || !Edit->Enabled()) return false;
  TKey key = Key;
  const auto life = tk::Private(Edit).lifetime.Observe();
  // A copy, so that a handler that frees its edit runs to its end.
  const TKeyEvent handler = Edit->OnKeyDown;
  tk::Guarded([&] { handler(Edit, key, Shift); });
  // A handler that freed the edit, or set the key to 0, keeps the key from the edit.
  return life.Ended() || (Key != 0 && key == 0);
}

void EditTextEdited(TEdit* Edit, const std::string& Utf8) {
  TEdit::Impl& edit = tk::Private(Edit);
  SecureClear(edit.typed);
  edit.typed = Utf8;
}

}  // namespace tk::core

// ---- TButton

struct TButton::Impl : TControl::Impl {
  Impl() { tabStop = true; }
  tk::ws::ButtonPeer& button() const { return static_cast<tk::ws::ButtonPeer&>(*peer); }

  std::string caption;
};

TButton::TButton(TComponent* AOwner) : TControl(AOwner, std::make_unique<Impl>()) {
  Impl& b = tk::Private(this);
  b.Attach(tk::ws::Require().CreateButton(this));
  b.button().SetCaption(b.caption);
}

const std::string& TButton::Caption() const {
  return tk::Private(this).caption;
}

void TButton::SetCaption(const std::string& Value) {
  tk::Private(this).caption = Value;
  tk::Private(this).button().SetCaption(Value);
}

namespace tk::core {

void ButtonClicked(TButton* Button) {
  if (!Button->OnClick) return;
  const TNotifyEvent handler = Button->OnClick;
  tk::Guarded([&] { handler(Button); });
}

}  // namespace tk::core

// ---- TCheckBox

struct TCheckBox::Impl : TControl::Impl {
  Impl() { tabStop = true; }
  tk::ws::CheckBoxPeer& box() const { return static_cast<tk::ws::CheckBoxPeer&>(*peer); }

  std::string caption;
  bool checked = false;
};

TCheckBox::TCheckBox(TComponent* AOwner) : TControl(AOwner, std::make_unique<Impl>()) {
  Impl& b = tk::Private(this);
  b.Attach(tk::ws::Require().CreateCheckBox(this));
  b.box().SetCaption(b.caption);
  b.box().SetChecked(b.checked);
}

const std::string& TCheckBox::Caption() const {
  return tk::Private(this).caption;
}

void TCheckBox::SetCaption(const std::string& Value) {
  tk::Private(this).caption = Value;
  tk::Private(this).box().SetCaption(Value);
}

bool TCheckBox::Checked() const {
  return tk::Private(this).checked;
}

void TCheckBox::SetChecked(bool Value) {
  tk::Private(this).checked = Value;
  tk::Private(this).box().SetChecked(Value);
}

namespace tk::core {

void CheckBoxToggled(TCheckBox* Box, bool Checked) {
  tk::Private(Box).checked = Checked;
}

}  // namespace tk::core

// ---- TLabel

struct TLabel::Impl : TControl::Impl {
  tk::ws::LabelPeer& label() const { return static_cast<tk::ws::LabelPeer&>(*peer); }

  std::string caption;
};

TLabel::TLabel(TComponent* AOwner) : TControl(AOwner, std::make_unique<Impl>()) {
  Impl& l = tk::Private(this);
  l.Attach(tk::ws::Require().CreateLabel(this));
  l.label().SetCaption(l.caption);
}

const std::string& TLabel::Caption() const {
  return tk::Private(this).caption;
}

void TLabel::SetCaption(const std::string& Value) {
  tk::Private(this).caption = Value;
  tk::Private(this).label().SetCaption(Value);
}

// A label keeps the size of its text, whatever size it is given.
void TLabel::SetBounds(int ALeft, int ATop, int, int) {
  TControl::SetBounds(ALeft, ATop, Width(), Height());
}
