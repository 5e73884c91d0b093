#pragma once
// "Set up your mail client": the values to enter, each with a copy button, and the steps or the
// configuration for each common client, filled in with the window's current settings. Not modal,
// so that the user can copy from it into the mail client. Window thread only.

#include <QDialog>

#include "gui/client_setup_text.h"

class QGridLayout;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QTabWidget;

namespace app {

class ClientSetupDialog : public QDialog {
    Q_OBJECT

public:
    explicit ClientSetupDialog(QWidget* parent);

    // Fills every value and text in from setup, then shows the dialog and brings it forward;
    // certificateProblem says why the certificate could not be read, if it could not.
    void ShowSetup(const ClientSetup& setup, const QString& certificateProblem = QString());

private:
    QLineEdit* AddValue(const char* name, const QString& caption);
    void ShowValueRow(QLineEdit* value, bool shown);
    QPlainTextEdit* AddText(const char* name, const QString& tab, bool copyable);

    QGridLayout* values_;
    QTabWidget* clients_;
    QLineEdit* localServer_;
    QLineEdit* otherServer_;
    QLineEdit* port_;
    QLineEdit* user_;
    QLineEdit* security_;
    QLineEdit* imapPort_;
    QLineEdit* sha256_;
    QLineEdit* md5_;
    QLabel* listening_;
    QLabel* imapNote_;
    QPlainTextEdit* thunderbird_;
    QPlainTextEdit* evolution_;
    QPlainTextEdit* outlook_;
    QPlainTextEdit* fetchmail_;
    QPlainTextEdit* getmail_;
    QPlainTextEdit* mpop_;
    QPlainTextEdit* mbsync_;
};

}  // namespace app
