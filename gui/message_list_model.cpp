#include "gui/message_list_model.h"

#include <QFile>

namespace app {

MessageListModel::MessageListModel(source::MessageList& list, QObject* parent)
    : QAbstractListModel(parent), list_(list)
{
}

void MessageListModel::Assign(std::vector<source::MessageEntry> entries)
{
    beginResetModel();
    list_.Assign(std::move(entries));
    endResetModel();
}

void MessageListModel::Share(source::MessageList::Snapshot contents)
{
    beginResetModel();
    list_.Share(std::move(contents));
    endResetModel();
}

void MessageListModel::Clear()
{
    beginResetModel();
    list_.Clear();
    endResetModel();
}

int MessageListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : list_.Count();
}

QVariant MessageListModel::data(const QModelIndex& index, int role) const
{
    if (role != Qt::DisplayRole || !index.isValid()) return {};
    const source::MessageList::Snapshot contents = list_.Read();
    const auto row = static_cast<std::size_t>(index.row());
    if (row >= contents->Entries.size()) return {};
    return QFile::decodeName(QByteArray::fromStdString(contents->Entries[row].Source->Label()));
}

}  // namespace app
