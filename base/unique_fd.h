#pragma once
// UniqueFd: the one owner of a file or socket descriptor; closes it when destroyed. Not copyable,
// movable. A single UniqueFd is used by one thread at a time; callers that share one guard it.

namespace base {

class UniqueFd {
public:
    UniqueFd() = default;
    explicit UniqueFd(int fd) : fd_(fd) {}
    ~UniqueFd() { Close(); }
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;
    UniqueFd(UniqueFd&& other) noexcept : fd_(other.Release()) {}
    UniqueFd& operator=(UniqueFd&& other) noexcept;

    int Get() const { return fd_; }
    bool IsOpen() const { return fd_ >= 0; }
    // Gives the descriptor up without closing it.
    int Release();
    void Close();

private:
    int fd_ = -1;
};

}  // namespace base
