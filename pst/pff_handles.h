#pragma once
// libpff's handles, each freed by its owner, and its failures as exceptions. Any thread; a handle
// and what it hands out serve one thread at a time.

#include <libpff.h>

#include <memory>
#include <stdexcept>
#include <string>

namespace pst {

// What libpff could not read, in words the file's owner understands.
class PffError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Collects the error of one libpff call.
class ErrorSlot {
public:
    ErrorSlot() = default;
    ErrorSlot(const ErrorSlot&) = delete;
    ErrorSlot& operator=(const ErrorSlot&) = delete;
    ~ErrorSlot() { libpff_error_free(&error_); }

    libpff_error_t** operator&() { return &error_; }
    // Throws PffError(what).
    [[noreturn]] void Throw(const std::string& what);

private:
    libpff_error_t* error_ = nullptr;
};

struct ItemFree {
    void operator()(libpff_item_t* item) const { libpff_item_free(&item, nullptr); }
};
struct RecordSetFree {
    void operator()(libpff_record_set_t* set) const { libpff_record_set_free(&set, nullptr); }
};
struct RecordEntryFree {
    void operator()(libpff_record_entry_t* entry) const
    {
        libpff_record_entry_free(&entry, nullptr);
    }
};

using Item = std::unique_ptr<libpff_item_t, ItemFree>;
using RecordSet = std::unique_ptr<libpff_record_set_t, RecordSetFree>;
using RecordEntry = std::unique_ptr<libpff_record_entry_t, RecordEntryFree>;

// An Outlook data file opened for reading; closed and freed with its owner.
class PffFile {
public:
    // Throws PffError with a reason the file's owner understands when libpff cannot open it.
    explicit PffFile(const std::string& path);
    PffFile(const PffFile&) = delete;
    PffFile& operator=(const PffFile&) = delete;
    ~PffFile();

    libpff_file_t* Get() const { return file_; }

private:
    libpff_file_t* file_ = nullptr;
    bool open_ = false;
};

}  // namespace pst
