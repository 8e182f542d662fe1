#pragma once
// The page control beside the section list: it is either hidden or shows one
// of its pages (the fill page, the clear page) as its only page.

class QTabWidget;
class QWidget;

namespace reg {

// Shows `page` as the page control's only tab, selected, and shows the control.
void ShowPageAlone(QTabWidget& pageControl, QWidget* page);

// Hides every tab and then the page control.
void ClosePages(QTabWidget& pageControl);

} // namespace reg
