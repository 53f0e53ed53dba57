// The standard controls: memo, single-line edit, push button, label.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "base/tstrings.h"
#include "toolkit/controls.h"
#include "toolkit/graphics.h"

enum TScrollStyle : uint8_t { ssNone, ssVertical };

// A multi-line text box. Each Lines()->Add is exactly one line: control characters, CR and LF
// included, show as visible symbols and never break it. The view follows the newest line
// unless the user has scrolled up. Ctrl+A and Ctrl+C select and copy the whole text.
class TMemo : public TControl {
 public:
  explicit TMemo(TComponent* AOwner);
  ~TMemo() override;

  TStrings* Lines();
  // Keeps only the newest Value lines, dropping the oldest as new ones come; 0 keeps all.
  int MaxLines() const;
  void SetMaxLines(int Value);
  // Keeps only as many of the newest lines as hold at most Value bytes of text together,
  // dropping the oldest as MaxLines does (the newest line stays whatever its size); 0 keeps all.
  std::size_t MaxBytes() const;
  void SetMaxBytes(std::size_t Value);
  // A read-only memo takes no typing; Lines() always holds what was added.
  bool ReadOnly() const;
  void SetReadOnly(bool Value);
  TScrollStyle ScrollBars() const;
  void SetScrollBars(TScrollStyle Value);
  // Long lines wrap at the memo's width.
  bool WordWrap() const;
  void SetWordWrap(bool Value);
  TBorderStyle BorderStyle() const;
  void SetBorderStyle(TBorderStyle Value);
  TColor Color() const;
  void SetColor(TColor Value);

  struct Impl;
};

// A single-line edit without a length limit. Typed text comes out as UTF-8.
class TEdit : public TControl {
 public:
  explicit TEdit(TComponent* AOwner);

  // The bytes given to SetText as long as the user has not changed them, else the typed text.
  std::string Text() const;
  void SetText(const std::string& Value);
  // 0 shows the text; any other character is shown once for every character of the text.
  char PasswordChar() const;
  void SetPasswordChar(char Value);

  // Called for every key that goes down while the edit has the focus, before the edit itself
  // handles it.
  TKeyEvent OnKeyDown;

  struct Impl;
};

// A push button. The caption's & marks its access key (Alt+letter). It is never a default or
// cancel button: Enter presses it only while it has the focus, and Escape never does.
class TButton : public TControl {
 public:
  explicit TButton(TComponent* AOwner);

  const std::string& Caption() const;
  void SetCaption(const std::string& Value);

  TNotifyEvent OnClick;

  struct Impl;
};

// A box that the user ticks or clears, with its caption beside it; the caption's & marks its
// access key. Clicking it, or Space while it has the focus, changes its state.
class TCheckBox : public TControl {
 public:
  explicit TCheckBox(TComponent* AOwner);

  const std::string& Caption() const;
  void SetCaption(const std::string& Value);
  bool Checked() const;
  void SetChecked(bool Value);

  struct Impl;
};

// A text that takes no focus, always exactly as large as its text.
class TLabel : public TControl {
 public:
  explicit TLabel(TComponent* AOwner);

  const std::string& Caption() const;
  void SetCaption(const std::string& Value);
  void SetBounds(int ALeft, int ATop, int AWidth, int AHeight) override;

  struct Impl;
};
