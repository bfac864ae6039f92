#pragma once
// Running untrusted-input code in a child process: a library that crashes on a hostile file
// (libmdb on a damaged Access db.mdb, say) takes only the child down, and the caller gets an
// error instead.
#include <functional>
#include <stdexcept>
#include <string>

namespace sitora::files {

// What the child may spend: wall-clock seconds, and memory beyond what it starts with (0: no limit).
struct IsolationLimits {
    unsigned seconds = 0;
    std::size_t extra_memory_bytes = 0;
};

class IsolatedCallError : public std::runtime_error {
public:
    enum class Limit { kNone, kTime, kMemory };
    IsolatedCallError(const std::string& what, bool child_died, Limit passed = Limit::kNone)
        : std::runtime_error(what), child_died_(child_died), passed_(passed) {}
    // True when the child crashed or could not run, false when `work` itself threw.
    bool ChildDied() const { return child_died_; }
    // The limit the child passed and was stopped at.
    Limit Passed() const { return passed_; }

private:
    bool child_died_;
    Limit passed_;
};

// Runs `work` in a forked child and returns the bytes it returned. Throws IsolatedCallError with
// the child's exception text when `work` threw, or with what happened when the child died or
// could not be started. `work` must not touch what the parent shares with other threads.
std::string CallIsolated(const std::function<std::string()>& work, const IsolationLimits& limits = {});

}  // namespace sitora::files
