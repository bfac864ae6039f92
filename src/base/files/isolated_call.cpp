#include "base/files/isolated_call.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <sys/resource.h>

#include <cerrno>
#include <cstdlib>
#include <new>
#include <csignal>
#include <cstring>
#include <string_view>


#if defined(__SANITIZE_ADDRESS__)
#define SITORA_UNDER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define SITORA_UNDER_ASAN 1
#endif
#endif

namespace sitora::files {
namespace {

constexpr char kResult = 'r';
constexpr char kError = 'e';
constexpr char kOutOfMemory = 'm';

// The address space the process holds now, from /proc/self/statm (pages); 0 when unknown.
std::size_t AddressSpaceBytes() {
    const int fd = open("/proc/self/statm", O_RDONLY | O_CLOEXEC);
    if (fd < 0) return 0;
    char text[64] = {};
    const ssize_t n = read(fd, text, sizeof text - 1);
    close(fd);
    return n > 0 ? static_cast<std::size_t>(std::strtoull(text, nullptr, 10)) * static_cast<std::size_t>(sysconf(_SC_PAGESIZE))
                 : 0;
}

void ApplyLimits(const IsolationLimits& limits) {
    // A wall-clock limit: SIGALRM's default action ends the child, whatever it is stuck in.
    if (limits.seconds) {
        signal(SIGALRM, SIG_DFL);
        sigset_t alarm_only;
        sigemptyset(&alarm_only);
        sigaddset(&alarm_only, SIGALRM);
        sigprocmask(SIG_UNBLOCK, &alarm_only, nullptr);
        alarm(limits.seconds);
    }
#ifndef SITORA_UNDER_ASAN
    // The child starts with the parent's mappings; it may add this much to them. (Not under
    // AddressSanitizer, whose shadow memory needs room of its own.)
    if (limits.extra_memory_bytes) {
        const std::size_t cap = AddressSpaceBytes() + limits.extra_memory_bytes;
        const rlimit limit{cap, cap};
        setrlimit(RLIMIT_AS, &limit);
    }
#endif
}

[[noreturn]] void RunChild(int out, const std::function<std::string()>& work, const IsolationLimits& limits) {
    std::string message;
    ApplyLimits(limits);
    try {
        message = kResult + work();
    } catch (const std::bad_alloc&) {
        message = std::string(1, kOutOfMemory);
    } catch (const std::exception& error) {
        message = kError + std::string(error.what());
    } catch (...) {
        message = kError + std::string("unknown failure");
    }
    // A pipe, not a file: written directly, outside the file operations' test seam.
    std::string_view rest = message;
    while (!rest.empty()) {
        const ssize_t n = write(out, rest.data(), rest.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) _exit(3);
        rest.remove_prefix(static_cast<std::size_t>(n));
    }
    _exit(0);
}

std::string ReadAll(int in) {
    std::string bytes;
    char buffer[65536];
    for (;;) {
        const ssize_t n = read(in, buffer, sizeof buffer);
        if (n > 0) bytes.append(buffer, static_cast<std::size_t>(n));
        else if (n == 0 || errno != EINTR) break;
    }
    return bytes;
}

}  // namespace

std::string CallIsolated(const std::function<std::string()>& work, const IsolationLimits& limits) {
    int pipe_ends[2];
    if (pipe2(pipe_ends, O_CLOEXEC) != 0)
        throw IsolatedCallError(std::string("cannot start a reader: ") + std::strerror(errno), true);
    const pid_t child = fork();
    if (child < 0) {
        close(pipe_ends[0]);
        close(pipe_ends[1]);
        throw IsolatedCallError(std::string("cannot start a reader: ") + std::strerror(errno), true);
    }
    if (child == 0) {
        close(pipe_ends[0]);
        RunChild(pipe_ends[1], work, limits);
    }
    close(pipe_ends[1]);
    std::string bytes = ReadAll(pipe_ends[0]);
    close(pipe_ends[0]);
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFSIGNALED(status) && (WTERMSIG(status) == SIGALRM || WTERMSIG(status) == SIGXCPU))
        throw IsolatedCallError("the reader took longer than " + std::to_string(limits.seconds) + " s", true,
                                IsolatedCallError::Limit::kTime);
    if (!bytes.empty() && bytes[0] == kOutOfMemory)
        throw IsolatedCallError("the reader needed more memory than it may have", true, IsolatedCallError::Limit::kMemory);
    if (WIFSIGNALED(status))
        throw IsolatedCallError("the reader stopped on damaged data (signal " + std::to_string(WTERMSIG(status)) + ")",
                                true);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || bytes.empty())
        throw IsolatedCallError("the reader stopped on damaged data (exit code " +
                                    std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : -1) + ")",
                                true);
    const char kind = bytes[0];
    bytes.erase(0, 1);
    if (kind != kResult) throw IsolatedCallError(bytes, false);
    return bytes;
}

}  // namespace sitora::files
