#pragma once
// MessageListModel: what ListBox1 shows, the message list itself. Each entry is a native path,
// shown decoded; the list and the view change together through this model only. While redrawing
// is suspended the view is told nothing, so adding many entries costs no layout per entry; on
// resuming it learns of them all at once.

#include <QAbstractListModel>

#include <string>

#include "source/message_list.h"

namespace app {

class MessageListModel : public QAbstractListModel {
    Q_OBJECT

public:
    // list: the message list shown; it must outlive the model.
    MessageListModel(source::MessageList& list, QObject* parent);

    // Window thread only, all of them.
    void Append(std::string path);
    void Clear();  // also sets MaildropSize to 0
    void SuspendRedraw();
    void ResumeRedraw();

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

private:
    source::MessageList& list_;
    int shownCount_ = 0;  // the entries the views have been told of
    bool suspended_ = false;
};

}  // namespace app
