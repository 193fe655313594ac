// How the main window's parts share its area as it is resized.
#include "window_layout.h"

#include <algorithm>

#include <QFrame>
#include <QWidget>

namespace zorvan {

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
    panel_.setVisible(!folded_);
    if (folded_) {
        const int up = panelDesign_.height();
        for (const auto& [part, design] : below_) part->setGeometry(design.translated(0, -up));
        const int top = tabsDesign_.y() - up;
        tabs_.setGeometry(kFoldedMargin, top, std::max(0, size.width() - 2 * kFoldedMargin),
                          std::max(kLeastTabsHeight, size.height() - top - kFoldedMargin));
        return;
    }
    const int shortBy = std::max(0, design_.height() - size.height());
    const int panelGives = std::min(shortBy, std::max(0, panelDesign_.height() - kLeastPanelHeight));
    panel_.setGeometry(panelDesign_.adjusted(0, 0, 0, -panelGives));
    logo_.setGeometry(panel_.contentsRect());
    for (const auto& [part, design] : below_) part->setGeometry(design.translated(0, -panelGives));
    const int tabsHeight =
        std::max(kLeastTabsHeight, tabsDesign_.height() + size.height() - design_.height() + panelGives);
    const int tabsWidth = std::max(0, tabsDesign_.width() + size.width() - design_.width());
    tabs_.setGeometry(tabsDesign_.x(), tabsDesign_.y() - panelGives, tabsWidth, tabsHeight);
}

}  // namespace zorvan

namespace zorvan {

QSize WindowLayout::MinimumSize() const {
    int right = 0;
    for (const auto& [part, design] : below_) right = std::max(right, design.right() + 1);
    const int height = design_.height() - (panelDesign_.height() - kLeastPanelHeight) -
                       std::max(0, tabsDesign_.height() - kLeastTabsHeight);
    return {right, height};
}

}  // namespace zorvan
