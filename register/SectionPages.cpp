/*
 * Makes one page the tab widget's only visible tab, or hides the whole widget. Pages are only
 * hidden, never removed, so they keep their index.
 */
#include "register/SectionPages.h"

#include <QTabWidget>

namespace reg {

void ShowPageAlone(QTabWidget& pageControl, QWidget* page) {
    const int shown = pageControl.indexOf(page);
    pageControl.setTabVisible(shown, true);
    // Every other tab is hidden, so the chosen page is the only one the tab bar lists.
    for (int i = 0; i < pageControl.count(); ++i)
        if (i != shown)
            pageControl.setTabVisible(i, false);
    pageControl.setCurrentIndex(shown);
    pageControl.setVisible(true);
}

void ClosePages(QTabWidget& pageControl) {
    for (int i = 0; i < pageControl.count(); ++i)
        pageControl.setTabVisible(i, false);
    pageControl.setVisible(false);
}

} // namespace reg
