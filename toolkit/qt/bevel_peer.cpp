// The bevel: a lowered edge drawn with the palette's dark and light lines.
#include <QPainter>
#include <QWidget>

#include "toolkit/qt/peers.h"

namespace tk::qt {
namespace {

// Draws a lowered edge: a dark line with a light one below or inside it.
class BevelWidget : public QWidget {
 public:
  TBevelShape shape = bsBox;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    const QColor dark = palette().color(QPalette::Dark);
    const QColor light = palette().color(QPalette::Light);
    const int w = width(), h = height();
    switch (shape) {
      case bsTopLine:
        p.setPen(dark), p.drawLine(0, 0, w - 1, 0);
        p.setPen(light), p.drawLine(0, 1, w - 1, 1);
        break;
      case bsBottomLine:
        p.setPen(dark), p.drawLine(0, h - 2, w - 1, h - 2);
        p.setPen(light), p.drawLine(0, h - 1, w - 1, h - 1);
        break;
      case bsBox:
        p.setPen(dark), p.drawRect(0, 0, w - 2, h - 2);
        p.setPen(light), p.drawRect(1, 1, w - 2, h - 2);
        break;
    }
  }
};

class BevelPeer final : public Peer<ws::BevelPeer> {
 public:
  explicit BevelPeer(TBevel* Bevel) : Peer(Bevel, new BevelWidget) {}

  void SetShape(TBevelShape Value) override {
    auto* view = static_cast<BevelWidget*>(widget.data());
    view->shape = Value;
    view->update();
  }
};

}  // namespace

std::unique_ptr<ws::BevelPeer> Peers::Make(TBevel* Bevel) {
  return std::make_unique<BevelPeer>(Bevel);
}

}  // namespace tk::qt
