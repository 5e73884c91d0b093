#include "gui/message_list_model.h"

#include <QFile>

namespace app {

MessageListModel::MessageListModel(source::MessageList& list, QObject* parent)
    : QAbstractListModel(parent), list_(list), shown_(list.Read())
{
}

void MessageListModel::Show(const std::function<void()>& change)
{
    beginResetModel();
    change();
    shown_ = list_.Read();
    endResetModel();
}

void MessageListModel::Assign(std::vector<source::MessageEntry> entries)
{
    Show([&] { list_.Assign(std::move(entries)); });
}

void MessageListModel::Share(source::MessageList::Snapshot contents)
{
    Show([&] { list_.Share(std::move(contents)); });
}

void MessageListModel::Clear()
{
    Show([&] { list_.Clear(); });
}

int MessageListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(shown_->Entries.size());
}

QVariant MessageListModel::data(const QModelIndex& index, int role) const
{
    if (role != Qt::DisplayRole || !index.isValid()) return {};
    const auto row = static_cast<std::size_t>(index.row());
    if (row >= shown_->Entries.size()) return {};
    return QFile::decodeName(QByteArray::fromStdString(shown_->Entries[row].Source->Label()));
}

}  // namespace app
