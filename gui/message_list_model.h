#pragma once
// MessageListModel: what ListBox1 shows, the message list itself, or while a search checks its
// entries, the listed sources (the list itself empty until the check ends). Each entry is shown by
// its native path, decoded; the list and the view change together through this model only, and
// the view learns of a whole new list at once.

#include <QAbstractListModel>

#include <functional>
#include <memory>
#include <vector>

#include "bridge/search_job.h"
#include "source/message_list.h"

namespace app {

class MessageListModel : public QAbstractListModel {
    Q_OBJECT

public:
    // list: the message list shown; it must outlive the model.
    MessageListModel(source::MessageList& list, QObject* parent);

    // Window thread only, all of them.
    void Assign(std::vector<source::MessageEntry> entries);
    // The list shows contents another list holds, without a copy of them.
    void Share(source::MessageList::Snapshot contents);
    void Clear();  // also sets MaildropSize to 0
    // The list is emptied and the rows are these sources, shared with the search that checks them.
    void ShowUnchecked(std::shared_ptr<const Sources> listed);
    // The entry of a row (from 0, below rowCount()); an unchecked one has Size -1.
    source::MessageEntry EntryAt(int row) const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

private:
    // Changes the list by change and shows it, or the unchecked sources where there are some.
    void Show(const std::function<void()>& change, std::shared_ptr<const Sources> unchecked = nullptr);

    source::MessageList& list_;
    // What list_ holds, read by the view without the list's lock: the view asks for the row count
    // again and again while it lays out a million rows.
    source::MessageList::Snapshot shown_;
    std::shared_ptr<const Sources> unchecked_;  // null but while a search checks
};

}  // namespace app
