#pragma once
// What the reader of a converted message should know about how it was read ("signed", the code
// page its text was found in), each said once, in the order found. One conversion's, on its
// thread.

#include <algorithm>
#include <string>
#include <vector>

namespace msg {

class Notes {
public:
    void Add(std::string note)
    {
        if (std::find(notes_.begin(), notes_.end(), note) == notes_.end())
            notes_.push_back(std::move(note));
    }
    std::vector<std::string> Take() { return std::move(notes_); }

private:
    std::vector<std::string> notes_;
};

}  // namespace msg
