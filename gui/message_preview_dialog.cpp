/*
 * Builds a dialog that shows one message: its decoded header fields, its text and a note below.
 * The constructor does all the work and reads the message while it runs, once for the summary and
 * once for the text, so nothing is loaded later. A failed read ends up in the note instead of
 * leaving the constructor.
 */
#include "gui/message_preview_dialog.h"

#include <QDialogButtonBox>
#include <QFile>
#include <QFontDatabase>
#include <QLabel>
#include <QPlainTextEdit>
#include <QVBoxLayout>

#include "gui/interface_language.h"
#include "gui/message_summary.h"

namespace app {

MessagePreviewDialog::MessagePreviewDialog(const source::MessageEntry& entry, QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("MessagePreviewDialog"));
    const QString label = QFile::decodeName(QByteArray::fromStdString(entry.Source->Label()));
    setWindowTitle(tr("Message: %1").arg(label));
    auto* column = new QVBoxLayout(this);
    auto* text = new QPlainTextEdit(this);
    text->setObjectName(QStringLiteral("txtMessage"));
    text->setReadOnly(true);
    text->setLineWrapMode(QPlainTextEdit::NoWrap);
    text->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    text->setAccessibleName(tr("Message text"));
    text->setAccessibleDescription(tr("The message as it is served, read-only"));
    // The header's fields decoded above the message as it is served.
    auto* fields = new QLabel(this);
    fields->setObjectName(QStringLiteral("lblPreviewFields"));
    // A header may hold anything, so markup in a subject is shown as typed and not rendered.
    fields->setTextFormat(Qt::PlainText);
    fields->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto* note = new QLabel(this);
    note->setObjectName(QStringLiteral("lblPreviewNote"));
    try {
        const MessageSummary summary = ReadMessageSummary(entry);
        // One arg call with three values replaces all markers in a single pass, so a subject that
        // contains "%2" is not filled with the sender.
        fields->setText(tr("Subject: %1\nFrom: %2\nDate: %3")
                            .arg(summary.Subject, summary.From,
                                 summary.Date.isValid()
                                     ? InterfaceLocale().toString(summary.Date, QLocale::LongFormat)
                                     : QString()));
        // If only this read fails, the fields set above stay and the text remains empty. The
        // wording of the note below depends on kPreviewLimit being 1 MiB.
        const MessageText shown = ReadMessageText(entry, kPreviewLimit);
        text->setPlainText(shown.Text);
        note->setText(shown.Truncated ? tr("Only the first MiB is shown.") : QString());
    } catch (const std::exception& error) {
        note->setText(tr("The message cannot be read: %1").arg(QString::fromUtf8(error.what())));
    }
    // Empty labels are hidden so that they take no room in the column.
    note->setHidden(note->text().isEmpty());
    fields->setHidden(fields->text().isEmpty());
    column->addWidget(fields);
    column->addWidget(text, 1);
    column->addWidget(note);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    column->addWidget(buttons);
    resize(720, 520);
}

}  // namespace app
