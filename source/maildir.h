#pragma once
// Maildir folders: one message per file, in cur/ and new/. Paths are native byte strings. Any
// thread may call these.

#include <string>
#include <vector>

namespace source {

// True when the folder holds a cur/ and a new/ folder (links to folders count).
bool IsMaildir(const std::string& folder);

// The message files of a Maildir: the regular files (links to them count) of cur/ and then of
// new/, each in the file system's own order. Names beginning with "." are no messages, tmp/ holds
// messages still being written and is never read, and the sub-Maildirs beside cur/ are folders of
// their own. A folder that cannot be listed contributes nothing.
std::vector<std::string> MaildirMessageFiles(const std::string& folder);

}  // namespace source
