/*
 * Shows the values a mail client needs to reach the bridge, with copy buttons beside them, and a
 * tab of steps or a configuration per client. The constructor builds the controls once, empty but
 * for the authentication method; ShowSetup then fills them from a ClientSetup, hides the rows that
 * do not apply and brings the window forward, and can be called again with another setup. Object
 * names tie the parts together: AddValue and AddText derive them from a short name, and ShowSetup
 * finds one button that way.
 */
#include "gui/client_setup_dialog.h"

#include <QClipboard>
#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QTabWidget>
#include <QVBoxLayout>

namespace app {
namespace {

// Returns the control in its own type, so that one can be created, named and stored in a single
// expression.
template <typename Control>
Control* Named(Control* control, const QString& name)
{
    control->setObjectName(name);
    return control;
}

// Asks text at the click, not when the button is made, so a copy takes what the field holds by
// then. The callbacks hold plain pointers to their fields, which share the button's parent.
QPushButton* CopyButton(QWidget* parent, const QString& name, std::function<QString()> text)
{
    auto* button = Named(new QPushButton(ClientSetupDialog::tr("Copy"), parent), name);
    QObject::connect(button, &QPushButton::clicked, button,
                     [text = std::move(text)] { QGuiApplication::clipboard()->setText(text()); });
    return button;
}

}  // namespace

ClientSetupDialog::ClientSetupDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("ClientSetupDialog"));
    setWindowTitle(tr("Set up your mail client"));
    auto* column = new QVBoxLayout(this);
    auto* intro =
        new QLabel(tr("Set up the mail client with these values, then start the bridge and "
                      "let the client fetch mail. Use the password typed in the window."),
                   this);
    intro->setWordWrap(true);
    column->addWidget(intro);
    listening_ = Named(new QLabel(this), QStringLiteral("lblListening"));
    listening_->setWordWrap(true);
    // The certificate problem is shown literally, even when it contains something like markup.
    listening_->setTextFormat(Qt::PlainText);
    column->addWidget(listening_);

    auto* valueGroup = new QGroupBox(tr("Values to enter"), this);
    // AddValue places its rows in this grid and takes their parent from it, so the grid has to
    // exist first.
    values_ = new QGridLayout(valueGroup);
    localServer_ = AddValue("LocalServer", tr("Server, on this computer:"));
    otherServer_ = AddValue("OtherServer", tr("Server, on other computers:"));
    port_ = AddValue("Port", tr("Port:"));
    user_ = AddValue("User", tr("User name:"));
    security_ = AddValue("Security", tr("Connection security:"));
    // The same for every setup, so the field is filled here and not kept in a member.
    AddValue("Authentication", tr("Authentication:"))->setText(NormalPassword());
    imapPort_ = AddValue("ImapPort", tr("IMAP port:"));
    sha256_ = AddValue("Sha256", tr("Certificate SHA-256 fingerprint:"));
    md5_ = AddValue("Md5", tr("Certificate MD5 fingerprint:"));
    values_->setColumnStretch(1, 1);
    column->addWidget(valueGroup);
    imapNote_ = Named(new QLabel(this), QStringLiteral("lblImapNote"));
    imapNote_->setWordWrap(true);
    column->addWidget(imapNote_);

    clients_ = Named(new QTabWidget(this), QStringLiteral("tabClients"));
    thunderbird_ = AddText("Thunderbird", QStringLiteral("Thunderbird"), false);
    evolution_ = AddText("Evolution", QStringLiteral("Evolution"), false);
    outlook_ = AddText("Outlook", QStringLiteral("Outlook"), false);
    fetchmail_ = AddText("Fetchmail", QStringLiteral("fetchmail"), true);
    getmail_ = AddText("Getmail", QStringLiteral("getmail"), true);
    mpop_ = AddText("Mpop", QStringLiteral("mpop"), true);
    mbsync_ = AddText("Mbsync", QStringLiteral("mbsync"), true);
    column->addWidget(clients_, 1);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::close);
    column->addWidget(buttons);
    // Tall enough for the longest configuration without scrolling.
    resize(620, 700);
}

QLineEdit* ClientSetupDialog::AddValue(const char* name, const QString& caption)
{
    // An empty QGridLayout already reports one row, so the first value lands in row 1;
    // ShowValueRow finds rows by widget and does not depend on this.
    const int row = values_->rowCount();
    auto* owner = values_->parentWidget();
    auto* value = Named(new QLineEdit(owner), QStringLiteral("edt") + QLatin1String(name));
    value->setReadOnly(true);
    auto* label = new QLabel(caption, owner);
    label->setBuddy(value);
    value->setAccessibleName(QString(caption).remove(QLatin1Char(':')));
    values_->addWidget(label, row, 0);
    values_->addWidget(value, row, 1);
    auto* copy = CopyButton(owner, QStringLiteral("btnCopy") + QLatin1String(name),
                            [value] { return value->text(); });
    copy->setAccessibleDescription(tr("Copies %1").arg(value->accessibleName()));
    values_->addWidget(copy, row, 2);
    return value;
}

// The value has to be in the grid with all columns of its row filled, as AddValue leaves it: an
// empty cell gives a null item, which is dereferenced here.
void ClientSetupDialog::ShowValueRow(QLineEdit* value, bool shown)
{
    int row = 0, column = 0, rowSpan = 0, columnSpan = 0;
    values_->getItemPosition(values_->indexOf(value), &row, &column, &rowSpan, &columnSpan);
    for (int part = 0; part < values_->columnCount(); ++part)
        values_->itemAtPosition(row, part)->widget()->setVisible(shown);
}

QPlainTextEdit* ClientSetupDialog::AddText(const char* name, const QString& tab, bool copyable)
{
    auto* page = new QWidget(clients_);
    auto* column = new QVBoxLayout(page);
    auto* text = Named(new QPlainTextEdit(page), QStringLiteral("txt") + QLatin1String(name));
    text->setReadOnly(true);
    text->setAccessibleName(copyable ? tr("Configuration for %1").arg(tab)
                                     : tr("Steps for %1").arg(tab));
    // Configurations keep their lines unwrapped, so that what is seen matches the lines that are
    // copied; steps wrap and get no copy button.
    if (copyable) {
        text->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
        text->setLineWrapMode(QPlainTextEdit::NoWrap);
    }
    column->addWidget(text, 1);
    if (copyable) {
        auto* copy = CopyButton(page, QStringLiteral("btnCopy") + QLatin1String(name),
                                [text] { return text->toPlainText(); });
        column->addWidget(copy, 0, Qt::AlignRight);
    }
    clients_->addTab(page, tab);
    return text;
}

void ClientSetupDialog::ShowSetup(const ClientSetup& setup, const QString& certificateProblem)
{
    listening_->setText(certificateProblem.isEmpty() ? ListeningSummary(setup)
                                                     : ListeningSummary(setup) + u'\n' + certificateProblem);
    security_->setText(ConnectionSecurity(setup));
    sha256_->setText(setup.sha256Fingerprint);
    md5_->setText(setup.md5Fingerprint);
    // Without TLS there is no certificate to compare, so both fingerprint rows are hidden.
    ShowValueRow(sha256_, setup.tls.Offered);
    ShowValueRow(md5_, setup.tls.Offered);
    localServer_->setText(kLocalServer);
    localServer_->setToolTip(tr("or localhost"));
    otherServer_->setText(OtherComputersServer(setup));
    otherServer_->setEnabled(ReachableFromOtherComputers(setup));
    // The button is not kept in a member, so it is found by the name AddValue gave it; renaming
    // "OtherServer" there alone would leave a null pointer here.
    findChild<QPushButton*>(QStringLiteral("btnCopyOtherServer"))
        ->setEnabled(ReachableFromOtherComputers(setup));
    port_->setText(QString::number(setup.port));
    user_->setText(setup.user);
    // Without an IMAP port the field is emptied too, so no number from an earlier setup stays
    // behind.
    imapPort_->setText(setup.imapPort ? QString::number(*setup.imapPort) : QString());
    ShowValueRow(imapPort_, setup.imapPort.has_value());
    imapNote_->setText(ImapNote(setup));
    imapNote_->setVisible(setup.imapPort.has_value());
    thunderbird_->setPlainText(ThunderbirdSteps(setup));
    evolution_->setPlainText(EvolutionSteps(setup));
    outlook_->setPlainText(OutlookSteps(setup));
    fetchmail_->setPlainText(FetchmailConfig(setup));
    getmail_->setPlainText(GetmailConfig(setup));
    mpop_->setPlainText(MpopConfig(setup));
    mbsync_->setPlainText(MbsyncConfig(setup));
    // Each value is shown whole, however long it is in the interface's language.
    for (QLineEdit* value : findChildren<QLineEdit*>())
        value->setMinimumWidth(value->fontMetrics().horizontalAdvance(value->text()) +
                               4 * value->style()->pixelMetric(QStyle::PM_DefaultFrameWidth) + 8);
    show();
    // A window that was already open may lie behind others, and show alone would not bring it
    // forward.
    raise();
    activateWindow();
}

}  // namespace app
