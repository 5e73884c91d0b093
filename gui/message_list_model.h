#pragma once
// MessageListModel: what ListBox1 shows, the message list itself. Each entry is shown by its native
// path, decoded; the list and the view change together through this model only, and the view
// learns of a whole new list at once.

#include <QAbstractListModel>

#include <functional>
#include <vector>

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

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

private:
    // Makes contents the list's and what the view shows.
    void Show(const std::function<void()>& change);

    source::MessageList& list_;
    // What list_ holds, read by the view without the list's lock: the view asks for the row count
    // again and again while it lays out a million rows.
    source::MessageList::Snapshot shown_;
};

}  // namespace app
