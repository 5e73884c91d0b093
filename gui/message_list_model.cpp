/*
 * Feeds the list view from a snapshot of the message list, or from a search's unchecked sources
 * when these are set. Assign, Share, Clear and ShowUnchecked all go through Show, which puts the
 * change and the new snapshot into one model reset. The reading methods then look at the unchecked
 * sources first.
 */
#include "gui/message_list_model.h"

#include <QFile>

namespace app {

MessageListModel::MessageListModel(source::MessageList& list, QObject* parent)
    : QAbstractListModel(parent), list_(list), shown_(list.Read())
{
}

void MessageListModel::Show(const std::function<void()>& change, std::shared_ptr<const Sources> unchecked)
{
    beginResetModel();
    change();
    // Read after the change but before endResetModel, since views ask for rows again as soon as
    // the reset ends. A null unchecked turns the rows back to the snapshot.
    shown_ = list_.Read();
    unchecked_ = std::move(unchecked);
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

void MessageListModel::ShowUnchecked(std::shared_ptr<const Sources> listed)
{
    Show([&] { list_.Clear(); }, std::move(listed));
}

source::MessageEntry MessageListModel::EntryAt(int row) const
{
    const auto index = static_cast<std::size_t>(row);
    if (unchecked_) return {unchecked_->at(index), -1, {}};
    return shown_->Entries.at(index);
}

int MessageListModel::rowCount(const QModelIndex& parent) const
{
    // The list is flat, so a row has no children.
    if (parent.isValid()) return 0;
    return static_cast<int>(unchecked_ ? unchecked_->size() : shown_->Entries.size());
}

QVariant MessageListModel::data(const QModelIndex& index, int role) const
{
    if (role != Qt::DisplayRole || !index.isValid()) return {};
    if (index.row() >= rowCount()) return {};
    const auto row = static_cast<std::size_t>(index.row());
    const source::MessageSource& source = unchecked_ ? *(*unchecked_)[row] : *shown_->Entries[row].Source;
    return QFile::decodeName(QByteArray::fromStdString(source.Label()));
}

}  // namespace app
