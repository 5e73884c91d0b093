#include "pst/pff_handles.h"

#include <array>

namespace pst {

void ErrorSlot::Throw(const std::string& what)
{
    std::string text = what;
    if (error_) {
        std::array<char, 512> reason{};
        if (libpff_error_sprint(error_, reason.data(), reason.size()) > 0 && reason[0] != '\0') {
            std::string said(reason.data());
            while (!said.empty() && (said.back() == '\n' || said.back() == '.')) said.pop_back();
            text += " (" + said + ")";
        }
    }
    throw PffError(text);
}

PffFile::PffFile(const std::string& path)
{
    ErrorSlot error;
    if (libpff_file_initialize(&file_, &error) != 1) error.Throw("the Outlook data file reader cannot start");
    if (libpff_file_open(file_, path.c_str(), LIBPFF_OPEN_READ, &error) != 1) {
        libpff_file_free(&file_, nullptr);
        error.Throw("it is not an Outlook data file that can be read: damaged, or of a kind not known");
    }
    open_ = true;
}

PffFile::~PffFile()
{
    if (open_) libpff_file_close(file_, nullptr);
    libpff_file_free(&file_, nullptr);
}

}  // namespace pst
