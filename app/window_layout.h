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
///
/// Folded (while a page of the bench is in front), the logo's panel gives
/// all its height: the parts under it move up by as much, and the tabs take
/// every pixel the window has under them, nearly to its edges.
class WindowLayout {
public:
    /// Logical pixels the panel and the tabs keep at least.
    static constexpr int kLeastPanelHeight = 56;
    static constexpr int kLeastTabsHeight = 96;
    /// Logical pixels between the folded tabs and the window's edges.
    static constexpr int kFoldedMargin = 4;

    /// Takes the places of `window`'s parts as they stand now, as the design:
    /// `panel` with the `logo` filling it, `tabs`, and every other child of
    /// `window`.
    WindowLayout(QWidget& window, QWidget& panel, QWidget& logo, QWidget& tabs);

    /// Places the parts for a client area of `size`.
    void Apply(QSize size) const;

    /// Folds the logo's panel away, or brings it back; Apply places the parts.
    void SetFolded(bool folded) { folded_ = folded; }
    bool IsFolded() const { return folded_; }

    /// The least client area that keeps every part usable: the boxes and
    /// buttons whole, the panel and the tabs at their least heights.
    QSize MinimumSize() const;

private:
    QSize design_;
    QWidget& panel_;
    QRect panelDesign_;
    QWidget& logo_;
    QWidget& tabs_;
    QRect tabsDesign_;
    std::vector<std::pair<QWidget*, QRect>> below_;  ///< the parts under the panel besides the tabs
    bool folded_ = false;
};

}  // namespace zorvan
