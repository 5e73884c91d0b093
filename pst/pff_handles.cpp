#include "pst/pff_handles.h"

namespace pst {

void ErrorSlot::Throw(const std::string& what)
{
    // libpff's own text names its functions and the descriptor's path, which tell the file's
    // owner nothing more.
    throw PffError(what);
}

PffFile::PffFile(const std::string& path)
{
    ErrorSlot error;
    if (libpff_file_initialize(&file_, &error) != 1)
        error.Throw("the Outlook data file reader cannot start");
    if (libpff_file_open(file_, path.c_str(), LIBPFF_OPEN_READ, &error) != 1) {
        libpff_file_free(&file_, nullptr);
        error.Throw(
            "it is not an Outlook data file that can be read: damaged, or of a kind not known");
    }
    open_ = true;
}

PffFile::~PffFile()
{
    if (open_) libpff_file_close(file_, nullptr);
    libpff_file_free(&file_, nullptr);
}

}  // namespace pst
