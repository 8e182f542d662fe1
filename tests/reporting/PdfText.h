#pragma once
// Text of a PDF file page by page, as poppler's pdftotext reads it (layout kept).

#include <QProcess>
#include <QString>
#include <QStringList>

namespace fixture {

inline QStringList pdfPages(const QString& path) {
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), QStringLiteral("-enc"),
                                          QStringLiteral("UTF-8"), path, QStringLiteral("-")});
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        return {QStringLiteral("<pdftotext failed: %1>")
                    .arg(QString::fromUtf8(p.readAllStandardError()))};
    QStringList pages = QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\f'));
    if (!pages.isEmpty() && pages.last().trimmed().isEmpty())
        pages.removeLast();
    return pages;
}

// The lines of a page's text with their runs of blanks made single.
inline QStringList simplifiedLines(const QString& page) {
    QStringList lines;
    for (const QString& l : page.split(QLatin1Char('\n'))) {
        const QString s = l.simplified();
        if (!s.isEmpty())
            lines << s;
    }
    return lines;
}

} // namespace fixture
