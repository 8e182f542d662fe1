#pragma once
// A caption label whose text keeps carriage returns as line breaks: the
// window's two-line captions are written with "\r" and read back unchanged
// through text(), while they are drawn (and measured) on separate lines.

#include <QLabel>

namespace widgets {

class TLabel : public QLabel {
    Q_OBJECT

public:
    explicit TLabel(QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    // The text as it is drawn: every carriage return starts a new line.
    static QString displayText(const QString& caption);

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace widgets
