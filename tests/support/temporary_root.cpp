// Linked into every test program: what a test process writes to the temporary folder goes into a
// folder of its own, named with its process id, which it removes when it ends. A run killed past its
// time cannot remove it: the next test process removes every such folder whose process has ended, so
// the folders of killed runs do not pile up.
#include <filesystem>
#include <string>
#include <system_error>

#if __has_include(<unistd.h>)
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>

namespace {

constexpr std::string_view kPrefix = "korvex-test-";

bool processHasEnded(std::string_view pidText) {
    pid_t pid = 0;
    const auto [end, ec] = std::from_chars(pidText.data(), pidText.data() + pidText.size(), pid);
    if (ec != std::errc() || end != pidText.data() + pidText.size() || pid <= 0) return false;
    return ::kill(pid, 0) != 0 && errno == ESRCH;
}

class TemporaryRoot {
  public:
    TemporaryRoot() : owner_(::getpid()) {
        namespace fs = std::filesystem;
        std::error_code ec;
        const fs::path base = fs::temp_directory_path(ec);
        if (ec) return;
        for (fs::directory_iterator it(base, ec), end; !ec && it != end; it.increment(ec)) {
            const std::string name = it->path().filename().string();
            if (name.rfind(kPrefix, 0) != 0 ||
                !processHasEnded(std::string_view(name).substr(kPrefix.size())))
                continue;
            std::error_code ignored;
            fs::remove_all(it->path(), ignored);
        }
        const fs::path own = base / (std::string(kPrefix) + std::to_string(owner_));
        fs::remove_all(own, ec);  // a folder left by an ended process whose id came round again
        if (!fs::create_directory(own, ec) || ec) return;
        // Read by Qt and the standard library each time they are asked for the temporary folder, and
        // inherited by the processes a test starts.
        if (::setenv("TMPDIR", own.c_str(), 1) == 0) own_ = own;
    }
    ~TemporaryRoot() {
        // A child forked by a test ends without it or runs exit handlers that are not its own.
        if (own_.empty() || ::getpid() != owner_) return;
        std::error_code ignored;
        std::filesystem::remove_all(own_, ignored);
    }
    TemporaryRoot(const TemporaryRoot&) = delete;
    TemporaryRoot& operator=(const TemporaryRoot&) = delete;

  private:
    pid_t owner_;
    std::filesystem::path own_;
};

const TemporaryRoot root;

}  // namespace

#endif
