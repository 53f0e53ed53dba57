// The base of everything placed on a form: position, parent, visibility, focus order.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "base/classes.h"
#include "toolkit/keys.h"
#include "toolkit/private_access.h"

// How a control follows its parent's edges: stacked along the top or the bottom at full width,
// or filling what is left.
enum TAlign : uint8_t { alNone, alTop, alBottom, alClient };
// The edges of its parent that a control that is not aligned keeps its distance to when the
// parent changes size: anchored left and right it takes the width gained, anchored right only
// it moves along, anchored to neither it keeps its place in the middle. A set of these, akLeft
// and akTop by default.
enum TAnchorKind : uint8_t { akLeft = 1, akTop = 2, akRight = 4, akBottom = 8 };
using TAnchors = uint8_t;
inline constexpr TAnchors akAll = akLeft | akTop | akRight | akBottom;
// The frame of a control (bsNone, bsSingle) or of a form (bsSingle with a minimise box,
// bsDialog with a close box only, both of fixed size; bsSizeable can be resized and maximised,
// never below its designed size).
enum TBorderStyle : uint8_t { bsNone, bsSingle, bsDialog, bsSizeable };

using TNotifyEvent = std::function<void(TObject* Sender)>;
// Key is the virtual-key code (Enter is 13); a handler that sets it to 0 keeps the key from the
// control's own handling.
using TKeyEvent = std::function<void(TObject* Sender, TKey& Key, TShiftState Shift)>;

class TWinControl;

class TControl : public TComponent {
 public:
  // Frees owned components first, then the control's widget with its children.
  ~TControl() override;

  TWinControl* Parent() const;
  // Places the control on a form or a tab sheet; nullptr takes it off.
  void SetParent(TWinControl* AParent);

  // Logical pixels (96 dpi), relative to the parent's client area.
  virtual int Left() const;
  virtual int Top() const;
  virtual int Width() const;
  virtual int Height() const;
  virtual void SetBounds(int ALeft, int ATop, int AWidth, int AHeight);
  void SetLeft(int Value) { SetBounds(Value, Top(), Width(), Height()); }
  void SetTop(int Value) { SetBounds(Left(), Value, Width(), Height()); }
  void SetWidth(int Value) { SetBounds(Left(), Top(), Value, Height()); }
  void SetHeight(int Value) { SetBounds(Left(), Top(), Width(), Value); }

  TAlign Align() const;
  void SetAlign(TAlign Value);
  // Measured from the bounds last set and the parent's size then.
  TAnchors Anchors() const;
  void SetAnchors(TAnchors Value);
  bool Visible() const;
  void SetVisible(bool Value);
  bool Enabled() const;
  void SetEnabled(bool Value);
  // Position in the parent's focus order, from 0; -1 for a control that takes no focus.
  // Setting it moves the control to that place and shifts the others, as a list insert does.
  int TabOrder() const;
  void SetTabOrder(int Value);

  // What a screen reader tells of the control, in UTF-8: its name in a word or two, and what it
  // holds. A control with a caption is named by it unless given a name.
  std::string AccessibleName() const;
  void SetAccessibleName(const std::string& Value);
  std::string AccessibleDescription() const;
  void SetAccessibleDescription(const std::string& Value);

  // The control's state, kept by the core; each kind of control extends it with an Impl of its
  // own.
  struct Impl;

 protected:
  TControl(TComponent* AOwner, std::unique_ptr<Impl> AImpl);

 private:
  friend struct tk::PrivateAccess;
  std::unique_ptr<Impl> d;
};

// A control that holds other controls: a form or a tab sheet.
class TWinControl : public TControl {
 public:
  // Controls still placed on it are taken off first, so that none keeps a dangling parent.
  ~TWinControl() override;

  int ControlCount() const;
  TControl* Controls(int Index) const;

 protected:
  using TControl::TControl;
};
