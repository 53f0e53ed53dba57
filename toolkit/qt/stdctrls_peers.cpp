// The single-line edit, the push button, the check box and the label on Qt's widgets.
#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <limits>

#include "base/sysutils.h"
#include "toolkit/qt/keymap.h"
#include "toolkit/qt/peers.h"
#include "toolkit/qt/textcodec.h"

namespace tk::qt {
namespace {

class EditPeer final : public Peer<ws::EditPeer> {
 public:
  explicit EditPeer(TEdit* Edit) : Peer(Edit, new QLineEdit) {
    QLineEdit* line = this->line();
    line->setMaxLength(std::numeric_limits<int>::max());
    OnEvent(line, QEvent::KeyPress, [Edit, line](QEvent* e) {
      if (!line->isEnabled()) return false;
      auto* event = static_cast<QKeyEvent*>(e);
      const TKey key = ToVirtualKey(event->key(), event->modifiers());
      const TShiftState shift = ToShiftState(event->modifiers());
      if (core::EditKeyDown(Edit, key, shift)) return true;
      // An access key that nothing on the form answers (a hidden tab's) types nothing.
      if ((event->modifiers() & (Qt::AltModifier | Qt::ControlModifier)) == Qt::AltModifier &&
          !event->text().isEmpty())
        return true;
      // A line has no pages: PageUp and PageDown scroll the form's transcript.
      return core::PageKey(Edit, key, shift);
    });
    QObject::connect(line, &QLineEdit::textEdited, line, [Edit](const QString& Text) {
      std::string typed = FromQString(Text);
      core::EditTextEdited(Edit, typed);
      SecureClear(typed);
    });
  }

  // The text it replaces may be a password: the edit's own buffer is wiped first, in place (the
  // QString that text() gives shares it). What Qt copied while it was typed (its buffer as it
  // grew, a character at a time) lies out of reach.
  void SetText(const std::string& Bytes) override {
    {
      const QString current = line()->text();
      if (!current.isEmpty())
        SecureZeroMemory(const_cast<QChar*>(current.constData()),
                         static_cast<std::size_t>(current.size()) * sizeof(QChar));
    }
    line()->setText(ToQString(Bytes));
  }

  void SetPasswordChar(char Value) override {
    if (Value == 0) {
      line()->setEchoMode(QLineEdit::Normal);
      line()->setStyleSheet(QString());
      return;
    }
    line()->setEchoMode(QLineEdit::Password);
    // The style's own mask character differs between desktops; show exactly the one asked for.
    line()->setStyleSheet(QStringLiteral("QLineEdit { lineedit-password-character: %1; }")
                              .arg(static_cast<unsigned char>(Value)));
  }

 private:
  QLineEdit* line() const { return static_cast<QLineEdit*>(widget.data()); }
};

class ButtonPeer final : public Peer<ws::ButtonPeer> {
 public:
  explicit ButtonPeer(TButton* Button) : Peer(Button, new QPushButton) {
    QPushButton* push = static_cast<QPushButton*>(widget.data());
    push->setAutoDefault(false);
    push->setDefault(false);
    QObject::connect(push, &QPushButton::clicked, push, [Button] { core::ButtonClicked(Button); });
    // Not being a default button, Qt's button would ignore Enter; the focused button takes it.
    OnEvent(push, QEvent::KeyPress, [push](QEvent* e) {
      const int key = static_cast<QKeyEvent*>(e)->key();
      if (key != Qt::Key_Return && key != Qt::Key_Enter) return false;
      push->click();
      return true;
    });
  }

  void SetCaption(const std::string& Value) override {
    static_cast<QPushButton*>(widget.data())->setText(ToVisibleText(Value));
  }
};

class CheckBoxPeer final : public Peer<ws::CheckBoxPeer> {
 public:
  explicit CheckBoxPeer(TCheckBox* Box) : Peer(Box, new QCheckBox) {
    QObject::connect(box(), &QCheckBox::toggled, box(),
                     [Box](bool Checked) { core::CheckBoxToggled(Box, Checked); });
  }

  void SetCaption(const std::string& Value) override { box()->setText(ToVisibleText(Value)); }
  void SetChecked(bool Value) override { box()->setChecked(Value); }

 private:
  QCheckBox* box() const { return static_cast<QCheckBox*>(widget.data()); }
};

// Always exactly as large as its text, in the font it has now.
class LabelPeer final : public Peer<ws::LabelPeer> {
 public:
  explicit LabelPeer(TLabel* Label) : Peer(Label, new QLabel), FLabel(Label) {
    text()->setTextFormat(Qt::PlainText);
    // The font arrives from the form when the label is placed, and may change later.
    OnEvent(text(), QEvent::FontChange, [this](QEvent*) {
      Fit();
      return false;
    });
  }

  void SetCaption(const std::string& Value) override {
    text()->setText(ToVisibleText(Value));
    Fit();
  }

  void SetBounds(const ws::TRect& Bounds) override {
    text()->move(Bounds.Left, Bounds.Top);
    Fit();
  }

 private:
  QLabel* text() const { return static_cast<QLabel*>(widget.data()); }

  void Fit() {
    const QSize size = text()->sizeHint();
    text()->resize(size);
    if (size.width() != FLabel->Width() || size.height() != FLabel->Height())
      core::Resized(FLabel, size.width(), size.height());
  }

  TLabel* FLabel;
};

}  // namespace

std::unique_ptr<ws::EditPeer> Peers::Make(TEdit* Edit) {
  return std::make_unique<EditPeer>(Edit);
}
std::unique_ptr<ws::ButtonPeer> Peers::Make(TButton* Button) {
  return std::make_unique<ButtonPeer>(Button);
}
std::unique_ptr<ws::CheckBoxPeer> Peers::Make(TCheckBox* Box) {
  return std::make_unique<CheckBoxPeer>(Box);
}
std::unique_ptr<ws::LabelPeer> Peers::Make(TLabel* Label) {
  return std::make_unique<LabelPeer>(Label);
}

}  // namespace tk::qt
