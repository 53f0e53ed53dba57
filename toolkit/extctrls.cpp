#include "toolkit/extctrls.h"

#include <QPainter>
#include <QWidget>

#include "toolkit/control_p.h"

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

}  // namespace

struct TBevel::Impl : TControl::Impl {
  Impl() : TControl::Impl(new BevelWidget) {}
  BevelWidget* view() const { return static_cast<BevelWidget*>(widget.data()); }
};

TBevel::TBevel(TComponent* AOwner) : TControl(AOwner, std::make_unique<Impl>()) {}

TBevelShape TBevel::Shape() const {
  return tk::Private(this).view()->shape;
}

void TBevel::SetShape(TBevelShape Value) {
  tk::Private(this).view()->shape = Value;
  tk::Private(this).view()->update();
}
