// What a listed message is: the line under the list for the selected one, read from its header
// when it is selected, and a read-only preview of its text on a double click. Also the numbers and
// sizes the window shows, in the interface's language.
#include "gui/main_window.h"
#include "gui/message_list_model.h"

#include <QFile>
#include <QLabel>
#include <QListView>

#include "gui/interface_language.h"
#include "gui/message_preview_dialog.h"
#include "gui/message_summary.h"

QString TForm2::ShownNumber(std::int64_t value)
{
    return app::InterfaceLocale().toString(value);
}

// 2.3 GB, 512 KB: decimal units, as file managers show sizes.
QString TForm2::ShownSize(std::int64_t octets)
{
    if (octets < 1000) return tr("%1 bytes", nullptr, static_cast<int>(octets)).arg(octets);
    const QString units[] = {tr("KB"), tr("MB"), tr("GB"), tr("TB")};
    double value = static_cast<double>(octets) / 1000;
    int unit = 0;
    while (value >= 1000 && unit < 3) {
        value /= 1000;
        ++unit;
    }
    return tr("%1 %2", "a size: value, unit")
        .arg(app::InterfaceLocale().toString(value, 'f', value < 10 ? 1 : 0), units[unit]);
}

void TForm2::ShowSelectedMessage()
{
    const QModelIndex current = ListBox1->currentIndex();
    if (!current.isValid() || current.row() >= messageListModel_->rowCount()) {
        lblSelectedMessage->hide();
        return;
    }
    const source::MessageEntry entry = messageListModel_->EntryAt(current.row());
    QString line;
    try {
        const app::MessageSummary summary = app::ReadMessageSummary(entry);
        line = tr("%1 — from %2, %3, %4")
                   .arg(summary.Subject.isEmpty() ? tr("(no subject)") : summary.Subject,
                        summary.From.isEmpty() ? tr("(no sender)") : summary.From,
                        summary.Date.isValid()
                            ? app::InterfaceLocale().toString(summary.Date, QLocale::ShortFormat)
                            : tr("(no date)"),
                        summary.Size < 0 ? tr("size not known yet") : ShownSize(summary.Size));
    } catch (const std::exception& error) {
        line = tr("This message cannot be read: %1").arg(QString::fromUtf8(error.what()));
    }
    lblSelectedMessage->setText(line);
    lblSelectedMessage->setToolTip(line);
    lblSelectedMessage->show();
}

void TForm2::ShowMessagePreview(int row)
{
    if (row < 0 || row >= messageListModel_->rowCount()) return;
    auto* preview = new app::MessagePreviewDialog(messageListModel_->EntryAt(row), this);
    preview->setAttribute(Qt::WA_DeleteOnClose);
    preview->show();
}
