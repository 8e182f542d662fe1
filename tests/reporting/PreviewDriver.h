#pragma once
// Drives the report preview from a test: the preview call blocks until the
// window closes, so checks run from timers inside its wait.

#include "platform/reporting/PreviewWindow.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPrintDialog>
#include <QTimer>

#include <functional>
#include <memory>

namespace fixture {

inline reporting::TQRPreview* findPreview() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* p = qobject_cast<reporting::TQRPreview*>(w); p && p->isVisible())
            return p;
    return nullptr;
}

// Runs `body` once the preview is complete (from inside the preview's own wait).
// The body must close the preview; a watchdog closes it after 20 s.
inline void whenPreviewComplete(std::function<void(reporting::TQRPreview*)> body) {
    auto* poll = new QTimer;
    auto started = std::make_shared<QElapsedTimer>();
    started->start();
    QObject::connect(poll, &QTimer::timeout, [poll, body, started] {
        reporting::TQRPreview* p = findPreview();
        if (p && p->Complete()) {
            poll->stop();
            poll->deleteLater();
            body(p);
        } else if (started->elapsed() > 20000) {
            poll->stop();
            poll->deleteLater();
            if (p)
                p->close();
        }
    });
    poll->start(10);
}

// Answers the next print dialog: `adjust` may change it, then it is accepted
// (or rejected when `accept` is false).
inline void answerPrintDialog(std::function<void(QPrintDialog*)> adjust = {}, bool accept = true) {
    auto* poll = new QTimer;
    QObject::connect(poll, &QTimer::timeout, [poll, adjust, accept] {
        if (auto* d = qobject_cast<QPrintDialog*>(QApplication::activeModalWidget())) {
            poll->stop();
            poll->deleteLater();
            if (adjust)
                adjust(d);
            if (accept)
                d->accept();
            else
                d->reject();
        }
    });
    poll->start(10);
}

} // namespace fixture
