#include "app/message_list_model.h"

#include <QFile>

namespace app {

MessageListModel::MessageListModel(source::MessageList& list, QObject* parent)
    : QAbstractListModel(parent), list_(list)
{
}

void MessageListModel::Append(std::string path)
{
    list_.Append(std::move(path));
    if (!suspended_) ResumeRedraw();
}

void MessageListModel::Clear()
{
    beginResetModel();
    list_.Clear();
    shownCount_ = 0;
    endResetModel();
}

void MessageListModel::SuspendRedraw()
{
    suspended_ = true;
}

void MessageListModel::ResumeRedraw()
{
    suspended_ = false;
    const int count = list_.Count();
    if (count == shownCount_) return;
    beginInsertRows(QModelIndex(), shownCount_, count - 1);
    shownCount_ = count;
    endInsertRows();
}

int MessageListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : shownCount_;
}

QVariant MessageListModel::data(const QModelIndex& index, int role) const
{
    if (role != Qt::DisplayRole || !index.isValid() || index.row() >= shownCount_) return {};
    return QFile::decodeName(QByteArray::fromStdString(list_.Path(index.row())));
}

}  // namespace app
