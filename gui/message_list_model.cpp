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
    if (role != Qt::DisplayRole || !index.isValid() || index.row() >= list_.Count()) return {};
    return QFile::decodeName(QByteArray::fromStdString(list_.Entry(index.row()).Source->Label()));
}

}  // namespace app
