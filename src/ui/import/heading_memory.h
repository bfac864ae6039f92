#pragma once
// The user's word on a list's headings, kept for this user: a heading settled once (地址 meaning
// the back-end address, 电话 left out) is offered so the next time a list uses it.
#include <filesystem>

#include "data/import/list_file.h"

namespace sitora::ui {

class HeadingMemory {
public:
    // Kept in the private folder; none (nothing kept) without one.
    explicit HeadingMemory(std::filesystem::path private_folder);
    data::HeadingChoices Recall() const;
    // `column` "" leaves the heading's cells out.
    void Remember(const std::string& heading, const std::string& column);

private:
    std::filesystem::path file_;
};

}  // namespace sitora::ui
