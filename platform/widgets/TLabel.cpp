/*
 * Draws and measures the caption with each carriage return turned into a line break, while text()
 * keeps the caption unchanged; sizeHint and paintEvent both go through displayText.
 */
#include "platform/widgets/TLabel.h"

#include <QPainter>
#include <QStyle>

namespace widgets {

TLabel::TLabel(QWidget* parent) : QLabel(parent) {
    setTextFormat(Qt::PlainText);
}

QString TLabel::displayText(const QString& caption) {
    QString shown = caption;
    // Pairs are replaced before lone carriage returns, so "\r\n" gives one line break, not two.
    shown.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    shown.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return shown;
}

QSize TLabel::sizeHint() const {
    const QRect bounds = fontMetrics().boundingRect(
        QRect(0, 0, 100000, 100000), Qt::AlignLeft | Qt::AlignTop, displayText(text()));
    const QMargins m = contentsMargins();
    return bounds.size().grownBy(m) + QSize(2 * margin(), 2 * margin());
}

QSize TLabel::minimumSizeHint() const {
    // Layouts can never shrink the label below its whole text.
    return sizeHint();
}

void TLabel::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QRect r = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
    style()->drawItemText(&p, r, int(alignment()), palette(), isEnabled(), displayText(text()),
                          foregroundRole());
}

} // namespace widgets
