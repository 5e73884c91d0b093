#include "gui/status_bar.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QStyle>
#include <QTextOption>

#include <algorithm>

namespace app {

// Draws its text in its own reading order: a right-to-left panel puts even a left-to-right text
// at its right edge, with leading spaces after it, as such panels read.
class TStatusBar::Panel : public QFrame {
public:
    Panel(TStatusBar& bar, int index) : QFrame(&bar), bar_(bar), index_(index) {}

    int Index() const { return index_; }
    const QString& Text() const { return text_; }
    void SetText(const QString& text)
    {
        text_ = text;
        update();
    }
    bool ownerDrawn = false;
    int addedWidth = 0;
    // The text's margins inside the frame, as painted.
    static constexpr int kTextMargin = 2;

protected:
    void paintEvent(QPaintEvent* event) override
    {
        QFrame::paintEvent(event);
        QPainter painter(this);
        QTextOption option(QStyle::visualAlignment(layoutDirection(), Qt::AlignLeading | Qt::AlignVCenter));
        option.setTextDirection(layoutDirection());
        option.setWrapMode(QTextOption::NoWrap);
        painter.drawText(contentsRect().adjusted(kTextMargin, 0, -kTextMargin, 0), text_, option);
    }
    void resizeEvent(QResizeEvent* event) override
    {
        QFrame::resizeEvent(event);
        bar_.PanelLaidOut(*this);
    }
    void moveEvent(QMoveEvent* event) override
    {
        QFrame::moveEvent(event);
        bar_.PanelLaidOut(*this);
    }

private:
    TStatusBar& bar_;
    const int index_;
    QString text_;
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
    panel->addedWidth = width;
    panel->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    panel->setLayoutDirection(readingOrder);
    auto* layout = static_cast<QHBoxLayout*>(this->layout());
    layout->insertWidget(PanelCount(), panel);
    panels_.push_back(panel);
}

QString TStatusBar::PanelText(int index) const
{
    return panels_.at(index)->Text();
}

Qt::LayoutDirection TStatusBar::PanelReadingOrder(int index) const
{
    return panels_.at(index)->layoutDirection();
}

void TStatusBar::SetPanelText(int index, const QString& text)
{
    panels_.at(index)->SetText(text);
}

void TStatusBar::SetPanelOwnerDrawn(int index)
{
    Panel& panel = *panels_.at(index);
    panel.ownerDrawn = true;
    PanelLaidOut(panel);
}

void TStatusBar::WidenPanelFor(int index, const QStringList& texts)
{
    Panel& panel = *panels_.at(index);
    int width = panel.addedWidth;
    const int frame = panel.width() - panel.contentsRect().width();
    for (const QString& text : texts)
        width = std::max(
            width, panel.fontMetrics().horizontalAdvance(text) + 2 * Panel::kTextMargin + frame);
    panel.setFixedWidth(width);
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
