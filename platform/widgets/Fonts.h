#pragma once
// Fonts of the program's windows and report, chosen in one place. Faces are
// named as the layouts name them; where a face is missing, a metric-compatible
// substitute stands in (Liberation Sans for Arial and MS Sans Serif,
// Liberation Serif for Times New Roman, Liberation Mono for Courier New).

#include <QFont>
#include <QString>

namespace widgets {

// A font of the given face whose character height (the em height, without
// internal leading) is heightPx pixels at 96 pixels per inch.
QFont VclFont(const QString& face, int heightPx, bool bold = false, bool italic = false,
              bool underline = false);

// Registers the substitutes; VclFont calls it, calling it again does nothing.
void InstallFontSubstitutes();

} // namespace widgets
