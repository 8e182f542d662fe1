#pragma once
// Paints laid-out report pages onto any QPainter: printer, PDF writer, image or
// the preview window.

#include "platform/reporting/ReportLayout.h"

class QPainter;

namespace reporting {

// Paints one page. The painter's origin is the paper's top-left corner and one
// millimetre is `unitsPerMm` device units. The page's white background is the
// caller's.
void PaintPage(QPainter& painter, const LayoutPage& page, double unitsPerMm);

} // namespace reporting
