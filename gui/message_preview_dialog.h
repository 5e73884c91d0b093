#pragma once
// A read-only look at one listed message's text, opened by a double click in the list. Window
// thread only.

#include <QDialog>

#include "source/message_entry.h"

namespace app {

class MessagePreviewDialog : public QDialog {
    Q_OBJECT

public:
    // The first kPreviewLimit bytes of the entry's message; a message that cannot be read shows
    // why.
    MessagePreviewDialog(const source::MessageEntry& entry, QWidget* parent);

    static constexpr std::size_t kPreviewLimit = 1024 * 1024;
};

}  // namespace app
