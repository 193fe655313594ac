// How the main window's parts share its area as it is resized.
#include "window_layout.h"

#include <algorithm>

#include <QFrame>
#include <QWidget>

namespace zorvan {

// Takes the current geometries as the design, so it must run while the window still stands at its
// stored layout's size.
WindowLayout::WindowLayout(QWidget& window, QWidget& panel, QWidget& logo, QWidget& tabs)
    : design_(window.size()),
      panel_(panel),
      panelDesign_(panel.geometry()),
      logo_(logo),
      tabs_(tabs),
      tabsDesign_(tabs.geometry()) {
    for (QWidget* child : window.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (child != &panel && child != &tabs && !child->isWindow()) below_.emplace_back(child, child->geometry());
    }
}

void WindowLayout::Apply(QSize size) const {
    const int shortBy = std::max(0, design_.height() - size.height());
    // The height the panel gives up is the window's shortfall below its design height, at most
    // what the panel has above kLeastPanelHeight. With a design height of 600 and a 120-high
    // panel, a 560-high window gives 40 and a 500-high one gives 64.
    const int panelGives = std::min(shortBy, std::max(0, panelDesign_.height() - kLeastPanelHeight));
    panel_.setGeometry(panelDesign_.adjusted(0, 0, 0, -panelGives));
    logo_.setGeometry(panel_.contentsRect());
    for (const auto& [part, design] : below_) part->setGeometry(design.translated(0, -panelGives));
    // The tabs take the height change less what the panel gave: at 500 high they lose 36, floored
    // at kLeastTabsHeight.
    const int tabsHeight =
        std::max(kLeastTabsHeight, tabsDesign_.height() + size.height() - design_.height() + panelGives);
    const int tabsWidth = std::max(0, tabsDesign_.width() + size.width() - design_.width());
    tabs_.setGeometry(tabsDesign_.x(), tabsDesign_.y() - panelGives, tabsWidth, tabsHeight);
}

}  // namespace zorvan
