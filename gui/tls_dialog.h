#pragma once
// "TLS settings": whether every client must start TLS, whether other computers may log in
// without it, the TLS ports, the user's own certificate, and the certificate in use — its
// fingerprints with copy buttons and "Save certificate…" — above a line saying who may connect
// where and what TLS they must use. The window owns it, keeps its choices in its settings and
// fills in what it shows. Not modal. Window thread only.

#include <QDialog>
#include <QString>

#include <functional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;

namespace app {

// The certificate as the window shows it: its fingerprints and PEM text, or why it cannot be read.
struct CertificateShown {
    QString sha256;
    QString md5;
    QString pem;
    QString problem;  // empty when the fields above are filled in
};

// Asks where a file goes (Save certificate…) or which file to take (Browse…); empty when the
// user cancelled. Tests answer in place of the desktop's dialogs.
using SaveFileDialog = std::function<QString(QWidget* parent, const QString& suggestedPath)>;
using OpenFileDialog = std::function<QString(QWidget* parent, const QString& caption)>;

class TlsDialog : public QDialog {
    Q_OBJECT

public:
    explicit TlsDialog(QWidget* parent);

    QLabel* lblTlsSummary;
    QCheckBox* chbTlsRequired;
    QCheckBox* chbAllowPlainLogins;
    QSpinBox* spnPop3sPort;  // 0: none
    QSpinBox* spnImapsPort;  // 0: none
    QCheckBox* chbOwnCertificate;
    QLineEdit* edtCertificateFile;
    QLineEdit* edtKeyFile;
    QPushButton* btnBrowseCertificate;
    QPushButton* btnBrowseKey;
    QLineEdit* edtSha256;
    QLineEdit* edtMd5;
    QPushButton* btnSaveCertificate;
    QLabel* lblCertificateProblem;

    SaveFileDialog ChooseCertificateFile;
    OpenFileDialog ChooseOpenFile;

    // What the window's choices come to: the summary line, and the certificate while TLS is on
    // (nothing otherwise).
    void ShowPlan(const QString& summary, const CertificateShown* certificate);
    // Whether its controls may change, as the window's other settings.
    void SetChoicesEnabled(bool enabled);

signals:
    // One of the choices changed; the window shows the new plan.
    void ChoiceChanged();

private:
    void SaveCertificate();
    void Browse(QLineEdit& file, const QString& caption);
    void ShowOwnCertificateFields();

    QString certificatePem_;
    bool choicesEnabled_ = true;
};

// The desktop's own dialogs.
QString AskDesktopWhereToSave(QWidget* parent, const QString& suggestedPath);
QString AskDesktopForFile(QWidget* parent, const QString& caption);

}  // namespace app
