#include "gui/tls_dialog.h"

#include <QCheckBox>
#include <QClipboard>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFontDatabase>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSaveFile>
#include <QSpinBox>
#include <QVBoxLayout>

#include "gui/error_report.h"

namespace app {
namespace {

template <typename Control>
Control* Named(Control* control, const char* name)
{
    control->setObjectName(QLatin1String(name));
    return control;
}

QSpinBox* PortBox(QWidget* parent, const char* name, const QString& accessibleName)
{
    auto* port = Named(new QSpinBox(parent), name);
    port->setRange(0, 65535);
    port->setSpecialValueText(TlsDialog::tr("none"));
    port->setAccessibleName(accessibleName);
    return port;
}

QLineEdit* Fingerprint(QWidget* parent, const char* name, const QString& accessibleName)
{
    auto* value = Named(new QLineEdit(parent), name);
    value->setReadOnly(true);
    value->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    value->setAccessibleName(accessibleName);
    // The whole SHA-256 fingerprint, 95 characters, in view.
    value->setMinimumWidth(value->fontMetrics().horizontalAdvance(QString(95, u'F')) + 12);
    return value;
}

}  // namespace

QString AskDesktopWhereToSave(QWidget* parent, const QString& suggestedPath)
{
    return QFileDialog::getSaveFileName(parent, TlsDialog::tr("Save certificate"), suggestedPath,
                                        TlsDialog::tr("PEM certificates (*.pem *.crt);;All files (*)"));
}

QString AskDesktopForFile(QWidget* parent, const QString& caption)
{
    return QFileDialog::getOpenFileName(parent, caption, QDir::homePath(),
                                        TlsDialog::tr("PEM files (*.pem *.crt *.key);;All files (*)"));
}

TlsDialog::TlsDialog(QWidget* parent)
    : QDialog(parent), ChooseCertificateFile(AskDesktopWhereToSave), ChooseOpenFile(AskDesktopForFile)
{
    setObjectName(QStringLiteral("TlsDialog"));
    setWindowTitle(tr("TLS settings"));
    auto* column = new QVBoxLayout(this);
    lblTlsSummary = Named(new QLabel(this), "lblTlsSummary");
    lblTlsSummary->setWordWrap(true);
    lblTlsSummary->setTextFormat(Qt::PlainText);
    lblTlsSummary->setAccessibleName(tr("Who may connect"));
    column->addWidget(lblTlsSummary);

    chbTlsRequired = Named(new QCheckBox(tr("Require TLS of every client, this computer's too"), this),
                           "chbTlsRequired");
    chbAllowPlainLogins = Named(
        new QCheckBox(tr("Allow other computers to log in without TLS (the password and the "
                         "messages travel unencrypted)"),
                      this),
        "chbAllowPlainLogins");
    column->addWidget(chbTlsRequired);
    column->addWidget(chbAllowPlainLogins);

    auto* ports = new QGridLayout;
    spnPop3sPort = PortBox(this, "spnPop3sPort", tr("POP3 over TLS port"));
    spnImapsPort = PortBox(this, "spnImapsPort", tr("IMAP over TLS port"));
    auto* pop3sLabel = new QLabel(tr("POP3 over TLS port:"), this);
    auto* imapsLabel = new QLabel(tr("IMAP over TLS port (with IMAP):"), this);
    pop3sLabel->setBuddy(spnPop3sPort);
    imapsLabel->setBuddy(spnImapsPort);
    ports->addWidget(pop3sLabel, 0, 0);
    ports->addWidget(spnPop3sPort, 0, 1);
    ports->addWidget(imapsLabel, 1, 0);
    ports->addWidget(spnImapsPort, 1, 1);
    ports->setColumnStretch(2, 1);
    column->addLayout(ports);

    auto* own = new QGroupBox(tr("Certificate"), this);
    auto* grid = new QGridLayout(own);
    chbOwnCertificate = Named(new QCheckBox(tr("Use my own certificate and key (PEM files)"), own),
                              "chbOwnCertificate");
    grid->addWidget(chbOwnCertificate, 0, 0, 1, 3);
    edtCertificateFile = Named(new QLineEdit(own), "edtCertificateFile");
    edtCertificateFile->setAccessibleName(tr("Certificate file"));
    edtKeyFile = Named(new QLineEdit(own), "edtKeyFile");
    edtKeyFile->setAccessibleName(tr("Key file"));
    btnBrowseCertificate = Named(new QPushButton(tr("Browse…"), own), "btnBrowseCertificate");
    btnBrowseKey = Named(new QPushButton(tr("Browse…"), own), "btnBrowseKey");
    auto* certificateLabel = new QLabel(tr("Certificate:"), own);
    auto* keyLabel = new QLabel(tr("Key:"), own);
    certificateLabel->setBuddy(edtCertificateFile);
    keyLabel->setBuddy(edtKeyFile);
    grid->addWidget(certificateLabel, 1, 0);
    grid->addWidget(edtCertificateFile, 1, 1);
    grid->addWidget(btnBrowseCertificate, 1, 2);
    grid->addWidget(keyLabel, 2, 0);
    grid->addWidget(edtKeyFile, 2, 1);
    grid->addWidget(btnBrowseKey, 2, 2);

    edtSha256 = Fingerprint(own, "edtSha256", tr("SHA-256 fingerprint"));
    edtMd5 = Fingerprint(own, "edtMd5", tr("MD5 fingerprint"));
    const std::pair<QLineEdit*, QString> fingerprints[] = {
        {edtSha256, tr("SHA-256 fingerprint:")}, {edtMd5, tr("MD5 fingerprint (fetchmail):")}};
    int row = 3;
    for (const auto& [value, caption] : fingerprints) {
        auto* label = new QLabel(caption, own);
        label->setBuddy(value);
        auto* copy = new QPushButton(tr("Copy"), own);
        copy->setObjectName(QStringLiteral("btnCopy") + value->objectName().mid(3));
        copy->setAccessibleDescription(tr("Copies %1").arg(value->accessibleName()));
        connect(copy, &QPushButton::clicked, value,
                [value = value] { QGuiApplication::clipboard()->setText(value->text()); });
        grid->addWidget(label, row, 0);
        grid->addWidget(value, row, 1);
        grid->addWidget(copy, row, 2);
        ++row;
    }
    lblCertificateProblem = Named(new QLabel(own), "lblCertificateProblem");
    lblCertificateProblem->setWordWrap(true);
    lblCertificateProblem->setTextFormat(Qt::PlainText);
    grid->addWidget(lblCertificateProblem, row++, 0, 1, 3);
    btnSaveCertificate = Named(new QPushButton(tr("Save certificate…"), own), "btnSaveCertificate");
    btnSaveCertificate->setAccessibleDescription(
        tr("Saves the certificate as a PEM file, for mail clients that trust a certificate file"));
    grid->addWidget(btnSaveCertificate, row, 0, 1, 3, Qt::AlignLeft);
    grid->setColumnStretch(1, 1);
    column->addWidget(own);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::close);
    column->addWidget(buttons);

    for (QCheckBox* box : {chbTlsRequired, chbAllowPlainLogins, chbOwnCertificate})
        connect(box, &QCheckBox::toggled, this, &TlsDialog::ChoiceChanged);
    for (QSpinBox* port : {spnPop3sPort, spnImapsPort})
        connect(port, &QSpinBox::valueChanged, this, &TlsDialog::ChoiceChanged);
    for (QLineEdit* file : {edtCertificateFile, edtKeyFile})
        connect(file, &QLineEdit::editingFinished, this, &TlsDialog::ChoiceChanged);
    // Requiring TLS of everyone and letting other computers log in without it exclude each other.
    connect(chbTlsRequired, &QCheckBox::toggled, this, [this](bool required) {
        if (required) chbAllowPlainLogins->setChecked(false);
        chbAllowPlainLogins->setEnabled(choicesEnabled_ && !required);
    });
    connect(chbOwnCertificate, &QCheckBox::toggled, this, &TlsDialog::ShowOwnCertificateFields);
    connect(btnBrowseCertificate, &QPushButton::clicked, this,
            [this] { Browse(*edtCertificateFile, tr("Choose the certificate")); });
    connect(btnBrowseKey, &QPushButton::clicked, this, [this] { Browse(*edtKeyFile, tr("Choose the key")); });
    connect(btnSaveCertificate, &QPushButton::clicked, this, &TlsDialog::SaveCertificate);
    ShowOwnCertificateFields();
}

void TlsDialog::ShowPlan(const QString& summary, const CertificateShown* certificate)
{
    lblTlsSummary->setText(summary);
    certificatePem_ = certificate ? certificate->pem : QString();
    edtSha256->setText(certificate ? certificate->sha256 : QString());
    edtMd5->setText(certificate ? certificate->md5 : QString());
    if (!certificate)
        lblCertificateProblem->setText(tr("TLS is off: the certificate is made or read when it is turned on."));
    else
        lblCertificateProblem->setText(certificate->problem);
    lblCertificateProblem->setHidden(certificate && certificate->problem.isEmpty());
    btnSaveCertificate->setEnabled(!certificatePem_.isEmpty());
}

void TlsDialog::SetChoicesEnabled(bool enabled)
{
    choicesEnabled_ = enabled;
    for (QWidget* choice : std::initializer_list<QWidget*>{chbTlsRequired, spnPop3sPort, spnImapsPort,
                                                           chbOwnCertificate})
        choice->setEnabled(enabled);
    chbAllowPlainLogins->setEnabled(enabled && !chbTlsRequired->isChecked());
    ShowOwnCertificateFields();
}

void TlsDialog::ShowOwnCertificateFields()
{
    const bool editable = choicesEnabled_ && chbOwnCertificate->isChecked();
    for (QWidget* field : std::initializer_list<QWidget*>{edtCertificateFile, edtKeyFile,
                                                          btnBrowseCertificate, btnBrowseKey})
        field->setEnabled(editable);
}

void TlsDialog::Browse(QLineEdit& file, const QString& caption)
{
    const QString chosen = ChooseOpenFile(this, caption);
    if (chosen.isEmpty()) return;
    file.setText(chosen);
    emit ChoiceChanged();
}

void TlsDialog::SaveCertificate()
{
    const QString file = ChooseCertificateFile(this, QDir::homePath() + QStringLiteral("/mailferry-certificate.pem"));
    if (file.isEmpty()) return;
    QSaveFile saved(file);
    const QByteArray pem = certificatePem_.toLatin1();
    if (!saved.open(QIODevice::WriteOnly) || saved.write(pem) != pem.size() || !saved.commit())
        ShowErrorReport(this, tr("The certificate was not saved to %1: %2").arg(file, saved.errorString()));
}

}  // namespace app
