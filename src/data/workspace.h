#pragma once
// What a running program holds: its folder, the register, and the data key in locked memory (the
// register key, opened under it, stays with the register's connection). Each program's entry owns
// one; the windows, the import and the commands work on it. Whoever changes records outside the
// windows that show them tells the followers, so every list shows the register as it now is.
#include <functional>
#include <map>
#include <string>
#include <utility>

#include "data/register.h"
#include "protect/data_key_slot.h"

namespace sitora::data {

class Workspace {
public:
    explicit Workspace(std::string program_folder) : program_folder_(std::move(program_folder)) {}
    Workspace(const Workspace&) = delete;
    Workspace& operator=(const Workspace&) = delete;

    // With its trailing separator.
    const std::string& ProgramFolder() const { return program_folder_; }
    Register& Records() { return register_; }
    protect::DataKeySlot& DataKey() { return data_key_; }
    const protect::DataKeySlot& DataKey() const { return data_key_; }

    // Follows the register's changes while the returned value lives.
    class Following {
    public:
        Following() = default;
        Following(Workspace* workspace, int id) : workspace_(workspace), id_(id) {}
        Following(Following&& other) noexcept { *this = std::move(other); }
        Following& operator=(Following&& other) noexcept {
            std::swap(workspace_, other.workspace_);
            std::swap(id_, other.id_);
            return *this;
        }
        ~Following() {
            if (workspace_) workspace_->followers_.erase(id_);
        }

    private:
        Workspace* workspace_ = nullptr;
        int id_ = 0;
    };
    [[nodiscard]] Following Follow(std::function<void()> on_change) {
        followers_.emplace(++last_follower_, std::move(on_change));
        return Following(this, last_follower_);
    }
    // Records were added, changed or deleted: every follower looks again.
    void RegisterChanged() {
        const auto followers = followers_;  // a follower may stop following while told
        for (const auto& [id, on_change] : followers) on_change();
    }

private:
    std::string program_folder_;
    Register register_;
    protect::DataKeySlot data_key_;
    std::map<int, std::function<void()>> followers_;
    int last_follower_ = 0;
};

}  // namespace sitora::data
