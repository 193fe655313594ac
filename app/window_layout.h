// How the main window's parts share its area as it is resized.
#pragma once

#include <utility>
#include <vector>

#include <QRect>
#include <QSize>

class QWidget;

namespace zorvan {

/// How the main window's parts share its client area as it is resized.
///
/// At the stored layout's size every part stands where the layout puts it.
/// A larger window gives the extra room to the tabs (memo, findings). A
/// shorter one takes height from the logo's panel first, down to
/// `kLeastPanelHeight`, and moves the parts under it up by as much; then from
/// the tabs, down to `kLeastTabsHeight`. The boxes and buttons keep their
/// size, so that a small screen at a high density still shows all of them.
class WindowLayout {
public:
    /// Logical pixels the panel and the tabs keep at least.
    static constexpr int kLeastPanelHeight = 56;
    static constexpr int kLeastTabsHeight = 96;

    /// Takes the places of `window`'s parts as they stand now, as the design:
    /// `panel` with the `logo` filling it, `tabs`, and every other child of
    /// `window`.
    WindowLayout(QWidget& window, QWidget& panel, QWidget& logo, QWidget& tabs);

    /// Places the parts for a client area of `size`.
    void Apply(QSize size) const;

private:
    QSize design_;
    QWidget& panel_;
    QRect panelDesign_;
    QWidget& logo_;
    QWidget& tabs_;
    QRect tabsDesign_;
    std::vector<std::pair<QWidget*, QRect>> below_;  ///< the parts under the panel besides the tabs
};

}  // namespace zorvan
