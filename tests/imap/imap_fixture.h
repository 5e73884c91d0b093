#pragma once
// A small archive tree served by an ImapServer on a loopback port: a plain message with encoded
// words and a group, a nested folder holding a multipart/mixed message (alternative text and HTML,
// an attachment, an attached message), and a folder with a non-ASCII name; or a tree of the
// caller's own files.

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "delivery/entry_opener.h"
#include "imap/server.h"
#include "tests/support/loopback_client.h"
#include "tests/support/temp_dir.h"
#include "tests/support/tls_certificate.h"

namespace imaptest {

inline constexpr const char* kUser = "archive";
inline constexpr const char* kPassword = "s3cret pass";

// The fixture's files, by their path below the searched folder.
struct FixtureFile {
    std::string relativePath;
    std::string bytes;
};
const std::vector<FixtureFile>& FixtureFiles();

// The message's IMAP text: the file with every line ended by CR LF.
std::string CrlfText(const std::string& bytes);

class ServedTree {
public:
    ServedTree() : ServedTree(FixtureFiles()) {}
    // UIDs and flags kept below stateFolder, as the bridge keeps them; without one they last
    // while it runs.
    explicit ServedTree(std::optional<std::filesystem::path> stateFolder)
        : ServedTree(FixtureFiles(), std::move(stateFolder))
    {
    }
    explicit ServedTree(std::vector<FixtureFile> files,
                        std::optional<std::filesystem::path> stateFolder = std::nullopt);
    ~ServedTree();
    // Writes one more file and serves the tree anew, as a bridge started again would.
    void Add(const FixtureFile& file);
    // Removes a file and serves the tree anew.
    void Remove(const std::string& relativePath);
    // How many times each message was sent whole (BODY[], RFC822), by its file's path below the
    // folder, over every run. Any thread.
    std::map<std::string, int> WholeFetches() const;
    // How many times each message was opened to be read, by the same paths. Any thread.
    std::map<std::string, int> Opens() const;
    int Port() const { return port_; }
    const std::filesystem::path& Folder() const { return folder_.Path(); }
    imap::ImapServer& Server() { return server_; }
    // Serves anew with TLS: certificate's, under policy, and on implicitPort when given.
    void OfferTls(const testsupport::TlsCertificate& certificate,
                  const imap::ImapServer::StartTLSPolicy& policy, std::optional<int> implicitPort = {});

private:
    // Opens as the server would, counting.
    class CountingOpener : public delivery::EntryOpener {
    public:
        explicit CountingOpener(const ServedTree& tree) : tree_(tree) {}
        std::unique_ptr<source::MessageReader> Open(const source::MessageEntry& entry) override;
        std::map<std::string, int> Opens() const;

    private:
        const ServedTree& tree_;
        mutable std::mutex mutex_;
        std::map<std::string, int> opens_;  // guarded by mutex_
    };

    void Serve();
    std::string RelativePath(const std::string& path) const;

    mutable std::mutex fetchesMutex_;
    std::map<std::string, int> wholeFetches_;  // guarded by fetchesMutex_
    std::optional<std::filesystem::path> stateFolder_;
    std::vector<FixtureFile> files_;
    testsupport::TempDir folder_;
    CountingOpener opener_{*this};
    imap::ImapServer server_;
    int port_ = 0;
};

// A hand-typed session: Command sends a tagged line and returns everything up to and including
// the tagged reply, literals included.
class Session {
public:
    explicit Session(int port);
    const std::string& Greeting() const { return greeting_; }
    std::string Command(const std::string& tag, const std::string& line);
    std::string Send(const std::string& bytes, const std::string& tag);
    void Login();
    testsupport::LoopbackClient& Client() { return client_; }

private:
    testsupport::LoopbackClient client_;
    std::string greeting_;
};

}  // namespace imaptest
