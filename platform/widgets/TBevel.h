#pragma once
// A bevel: a purely decorative frame or rule drawn in the 3-D button colours,
// as the main window uses it under the header labels and between the inputs
// of the fill page.

#include <QWidget>

namespace widgets {

class TBevel : public QWidget {
    Q_OBJECT
    Q_PROPERTY(Shape shape READ shape WRITE setShape)
    Q_PROPERTY(Style bevelStyle READ bevelStyle WRITE setBevelStyle)

public:
    enum Shape { Box, Frame, BottomLine, TopLine };
    Q_ENUM(Shape)
    enum Style { Lowered, Raised };
    Q_ENUM(Style)

    explicit TBevel(QWidget* parent = nullptr);

    Shape shape() const { return m_shape; }
    void setShape(Shape shape);
    Style bevelStyle() const { return m_style; }
    void setBevelStyle(Style style);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Shape m_shape = Box;
    Style m_style = Lowered;
};

} // namespace widgets
