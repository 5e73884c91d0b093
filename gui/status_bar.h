#pragma once
// TStatusBar: a status bar of fixed-width text panels laid out from the left. An owner-drawn
// panel leaves its content to the DrawPanel handler, which is told the panel's rectangle whenever
// the panel is laid out anew (shown, resized or moved).

#include <QFrame>
#include <QRect>
#include <QStringList>
#include <vector>

namespace app {

// The window's status panels, left to right.
enum StatusPanel { ItemsPanel = 0, ProgressLabelPanel = 1, ProgressPanel = 2 };

class TStatusBar : public QFrame {
    Q_OBJECT

public:
    explicit TStatusBar(QWidget* parent);

    // Window thread only, all of them.
    void AddPanel(int width, Qt::LayoutDirection readingOrder);
    int PanelCount() const { return static_cast<int>(panels_.size()); }
    QString PanelText(int index) const;
    Qt::LayoutDirection PanelReadingOrder(int index) const;
    void SetPanelText(int index, const QString& text);
    void SetPanelOwnerDrawn(int index);
    // The panel keeps the width it was added with, or grows to show the widest of texts whole.
    void WidenPanelFor(int index, const QStringList& texts);
    // In status-bar coordinates.
    QRect PanelRect(int index) const;

signals:
    void DrawPanel(app::TStatusBar* statusBar, int panel, const QRect& rect);

private:
    class Panel;
    void PanelLaidOut(const Panel& panel);

    std::vector<Panel*> panels_;  // children of the bar
};

}  // namespace app
