#pragma once
// Catches the message boxes a window opens while it lives: notes what each said and closes it,
// so that a test sees a modal report without blocking on it.

#include <QApplication>
#include <QMessageBox>
#include <QTimer>

struct CaughtMessageBox {
    QString title;
    QString text;
    QMessageBox::Icon icon;
    bool modal;
};

class MessageBoxCatcher : public QObject {
public:
    MessageBoxCatcher()
    {
        connect(&timer_, &QTimer::timeout, this, &MessageBoxCatcher::CatchOpenBoxes);
        timer_.start(5);
    }

    const QList<CaughtMessageBox>& Caught() const { return caught_; }

private:
    void CatchOpenBoxes()
    {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            auto* box = qobject_cast<QMessageBox*>(widget);
            if (!box || !box->isVisible()) continue;
            caught_.append({box->windowTitle(), box->text(), box->icon(), box->isModal()});
            box->done(QMessageBox::Ok);
        }
    }

    QTimer timer_;
    QList<CaughtMessageBox> caught_;
};
