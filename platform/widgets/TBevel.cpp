#include "platform/widgets/TBevel.h"

#include <QPainter>

namespace widgets {

TBevel::TBevel(QWidget* parent) : QWidget(parent) {
    // A bevel never takes the focus or the mouse: clicks reach what lies under it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
}

void TBevel::setShape(Shape shape) {
    m_shape = shape;
    update();
}

void TBevel::setBevelStyle(Style style) {
    m_style = style;
    update();
}

namespace {
// Top and left edges in one colour, bottom and right edges in the other.
void drawBevelRect(QPainter& p, const QRect& r, const QColor& topLeft, const QColor& bottomRight) {
    p.setPen(topLeft);
    p.drawLine(r.left(), r.top(), r.right(), r.top());
    p.drawLine(r.left(), r.top(), r.left(), r.bottom());
    p.setPen(bottomRight);
    p.drawLine(r.right(), r.top(), r.right(), r.bottom());
    p.drawLine(r.left(), r.bottom(), r.right(), r.bottom());
}
} // namespace

void TBevel::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QColor shadow = palette().color(QPalette::Dark);
    const QColor light = palette().color(QPalette::Light);
    // A lowered bevel is shadowed at the top and left, a raised one lit there.
    const QColor first = m_style == Raised ? light : shadow;
    const QColor second = m_style == Raised ? shadow : light;
    const int w = width();
    const int h = height();
    switch (m_shape) {
    case Box:
        drawBevelRect(p, QRect(0, 0, w, h), first, second);
        break;
    case Frame:
        drawBevelRect(p, QRect(1, 1, w - 1, h - 1), second, second);
        drawBevelRect(p, QRect(0, 0, w - 1, h - 1), first, first);
        break;
    case BottomLine:
        p.setPen(first);
        p.drawLine(0, h - 2, w - 1, h - 2);
        p.setPen(second);
        p.drawLine(0, h - 1, w - 1, h - 1);
        break;
    case TopLine:
        p.setPen(first);
        p.drawLine(0, 0, w - 1, 0);
        p.setPen(second);
        p.drawLine(0, 1, w - 1, 1);
        break;
    }
}

} // namespace widgets
