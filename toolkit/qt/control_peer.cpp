/*
 * Links each control to its Qt widget in both directions: Widgets stores the TControl pointer as a
 * dynamic property on the widget, which ControlOf reads back, while WidgetOf and ClientOf go from
 * a control through its peer. Accessible texts and the Tab chain are set on the widgets.
 */
#include <QVariant>

#include "toolkit/qt/peers.h"
#include "toolkit/qt/textcodec.h"

namespace tk::qt {
namespace {
const char* const kControlProperty = "tk.control";
}

Widgets::Widgets(TControl* Control, QWidget* Widget) : control(Control), widget(Widget) {
  widget->setProperty(kControlProperty, QVariant::fromValue<void*>(Control));
}

// The peer owns its widget; if Qt has already destroyed it, the QPointer is null and the delete
// does nothing.
Widgets::~Widgets() {
  delete widget.data();
}

void SetAccessibleName(QWidget* Widget, const std::string& Value) {
  if (Widget) Widget->setAccessibleName(QString::fromStdString(Value));
}

void SetAccessibleDescription(QWidget* Widget, const std::string& Value) {
  if (Widget) Widget->setAccessibleDescription(QString::fromStdString(Value));
}

// Peers without a widget are skipped and their neighbours are joined: for A, a peer without one,
// then B, Tab goes from A to B.
void ChainTabOrder(const std::vector<ws::ControlPeer*>& Order) {
  QWidget* previous = nullptr;
  for (ws::ControlPeer* peer : Order) {
    auto* widgets = dynamic_cast<Widgets*>(peer);
    QWidget* w = widgets ? widgets->widget.data() : nullptr;
    if (!w) continue;
    if (previous) QWidget::setTabOrder(previous, w);
    previous = w;
  }
}

QWidget* WidgetOf(const TControl* Control) {
  auto* widgets = dynamic_cast<Widgets*>(ws::PeerOf(Control));
  return widgets ? widgets->widget.data() : nullptr;
}

QWidget* ClientOf(const TControl* Control) {
  auto* widgets = dynamic_cast<Widgets*>(ws::PeerOf(Control));
  return widgets ? widgets->client.data() : nullptr;
}

TControl* ControlOf(const QWidget* Widget) {
  if (!Widget) return nullptr;
  // A widget that no Widgets created has no such property, and the result is null.
  return static_cast<TControl*>(Widget->property(kControlProperty).value<void*>());
}

}  // namespace tk::qt
