/*
 * Builds fonts by face name and pixel height. Before the first font, it registers Liberation faces
 * as Qt substitutes for four common face names, once per process. The style hint picked from the
 * face name gives Qt's font matching a family to fall back on when neither the face nor its
 * substitute is found.
 */
#include "platform/widgets/Fonts.h"

#include <mutex>

namespace widgets {

void InstallFontSubstitutes() {
    // std::call_once runs the registration exactly once, even when the first calls come from
    // several threads at the same time.
    static std::once_flag once;
    std::call_once(once, [] {
        QFont::insertSubstitution(QStringLiteral("Arial"), QStringLiteral("Liberation Sans"));
        QFont::insertSubstitution(QStringLiteral("MS Sans Serif"),
                                  QStringLiteral("Liberation Sans"));
        QFont::insertSubstitution(QStringLiteral("Times New Roman"),
                                  QStringLiteral("Liberation Serif"));
        QFont::insertSubstitution(QStringLiteral("Courier New"), QStringLiteral("Liberation Mono"));
    });
}

QFont VclFont(const QString& face, int heightPx, bool bold, bool italic, bool underline) {
    InstallFontSubstitutes();
    QFont font(face);
    font.setPixelSize(heightPx);
    font.setBold(bold);
    font.setItalic(italic);
    font.setUnderline(underline);
    if (face.contains(QLatin1String("Courier"), Qt::CaseInsensitive))
        font.setStyleHint(QFont::TypeWriter);
    else if (face.contains(QLatin1String("Times"), Qt::CaseInsensitive))
        font.setStyleHint(QFont::Serif);
    else
        font.setStyleHint(QFont::SansSerif);
    return font;
}

} // namespace widgets
