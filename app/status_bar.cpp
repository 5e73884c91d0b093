#include "app/status_bar.h"

#include <QHBoxLayout>
#include <QLabel>

namespace app {

class TStatusBar::Panel : public QLabel {
public:
    Panel(TStatusBar& bar, int index) : QLabel(&bar), bar_(bar), index_(index) {}

    int Index() const { return index_; }
    bool ownerDrawn = false;

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        QLabel::resizeEvent(event);
        bar_.PanelLaidOut(*this);
    }
    void moveEvent(QMoveEvent* event) override
    {
        QLabel::moveEvent(event);
        bar_.PanelLaidOut(*this);
    }

private:
    TStatusBar& bar_;
    const int index_;
};

TStatusBar::TStatusBar(QWidget* parent) : QFrame(parent)
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 2, 0, 0);
    layout->setSpacing(2);
    layout->addStretch();
}

void TStatusBar::AddPanel(int width, Qt::LayoutDirection readingOrder)
{
    auto* panel = new Panel(*this, PanelCount());
    panel->setFixedWidth(width);
    panel->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    panel->setLayoutDirection(readingOrder);
    panel->setAlignment(Qt::AlignLeading | Qt::AlignVCenter);
    auto* layout = static_cast<QHBoxLayout*>(this->layout());
    layout->insertWidget(PanelCount(), panel);
    panels_.push_back(panel);
}

QString TStatusBar::PanelText(int index) const
{
    return panels_.at(index)->text();
}

Qt::LayoutDirection TStatusBar::PanelReadingOrder(int index) const
{
    return panels_.at(index)->layoutDirection();
}

void TStatusBar::SetPanelText(int index, const QString& text)
{
    panels_.at(index)->setText(text);
}

void TStatusBar::SetPanelOwnerDrawn(int index)
{
    Panel& panel = *panels_.at(index);
    panel.ownerDrawn = true;
    PanelLaidOut(panel);
}

QRect TStatusBar::PanelRect(int index) const
{
    return panels_.at(index)->geometry();
}

void TStatusBar::PanelLaidOut(const Panel& panel)
{
    if (panel.ownerDrawn) emit DrawPanel(this, panel.Index(), panel.geometry());
}

}  // namespace app
