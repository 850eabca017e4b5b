#pragma once
// Test helper: runs the built program with a command line and an environment
// of the test's own, captures its log file and its standard error stream, and
// ends it with SIGTERM (a close request) once its log shows a given line and
// its start-up work is over.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

extern char** environ;

namespace horavelle_startup_test {

struct ProgramRun {
    // The exit status, or 128 + the signal that ended the program.
    int status = -1;
    std::string log;
    std::string errors;  // the standard error stream
    bool timed_out = false;
    bool marker_seen = false;
    bool closed_by_signal = false;  // the default SIGTERM was sent
};

struct RunOptions {
    // Set for the program (an empty value is set as empty); `unset` removes.
    std::map<std::string, std::string> environment;
    std::vector<std::string> unset;
    // When the log holds this text, `on_marker` runs. By default the program
    // gets SIGTERM, which it takes as a request to close its window, once its
    // log has been still for `settle`: the work that follows the first frame
    // is over, and the main thread takes the request in its loop.
    std::string marker;
    std::chrono::milliseconds settle{500};
    std::function<void(pid_t)> on_marker;
    // In place of a marker: `on_marker` runs once this says yes (asked every 20 ms).
    std::function<bool()> ready;
    // After this the program is killed and the run counts as timed out: only
    // a program that hangs takes that long (a run takes seconds at most, under
    // the sanitizers on a busy machine).
    std::chrono::seconds limit{120};
    // When set, the run also counts as timed out (and the program is killed)
    // once it has not ended this long after `on_marker` ran or the default
    // SIGTERM was sent: for a program that could go on for minutes by itself.
    std::optional<std::chrono::seconds> end_within;
    // Standard descriptors (0, 1, 2) that the program starts with closed, as
    // some launchers start programs.
    std::vector<int> closed;
    // Another copy of the program to run; the built one when empty.
    std::string program;
};

inline constexpr std::string_view WINDOW_CLOSED = "INFO  horavelle_core::app] Window closed\n";

// How often a run that the default SIGTERM was to close is made again when the
// program ended without closing its window. SIGTERM gives the main thread only
// a moment to answer before the process ends without it, and on a busy machine
// a frame can take longer: such a run says nothing about the close. A close
// request that never reaches the window still fails every run.
inline constexpr int CLOSE_ATTEMPTS = 3;

inline std::string read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// A fresh folder per test: the settings folder, the log file and the captured
// standard error stream live there.
class ProgramTest : public testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/horavelle-program-XXXXXX";
        folder_ = ::mkdtemp(pattern);
        std::filesystem::create_directories(folder_ / "config");
    }
    void TearDown() override { std::filesystem::remove_all(folder_); }

    const std::filesystem::path& folder() const { return folder_; }
    std::filesystem::path log_path() const { return folder_ / "log.txt"; }

    ProgramRun run(const std::vector<std::string>& arguments, const RunOptions& options = {}) {
        for (int attempt = 1;; ++attempt) {
            ProgramRun result = run_once(arguments, options);
            const std::string said = result.log + result.errors;
            const bool ended_unclosed = result.closed_by_signal && result.status == 0 && !said.empty() &&
                                        said.find(WINDOW_CLOSED) == std::string::npos;
            if (!ended_unclosed || attempt == CLOSE_ATTEMPTS) return result;
        }
    }

private:
    ProgramRun run_once(const std::vector<std::string>& arguments, const RunOptions& options) {
        std::map<std::string, std::string> env;
        for (char** entry = environ; *entry != nullptr; ++entry) {
            const std::string text(*entry);
            const auto eq = text.find('=');
            if (eq != std::string::npos) env[text.substr(0, eq)] = text.substr(eq + 1);
        }
        for (const char* name : {"HORAVELLE_LOG", "HORAVELLE_LOG_FILE", "HORAVELLE_LOG_STYLE", "XDG_CONFIG_HOME",
                                 "SDL_VIDEODRIVER", "QT_QPA_PLATFORM"}) {
            env.erase(name);
        }
        env["XDG_CONFIG_HOME"] = (folder_ / "config").string();
        env["HORAVELLE_LOG"] = "info";
        env["HORAVELLE_LOG_FILE"] = log_path().string();
        env["HORAVELLE_LOG_STYLE"] = "never";
        env["SDL_VIDEODRIVER"] = "offscreen";
        env["LIBGL_ALWAYS_SOFTWARE"] = "1";
        // In the sanitizer builds the leak checker's list of the suppressions it
        // used (the toolkit's D-Bus blocks) is no output of the program's.
        env["LSAN_OPTIONS"] = env["LSAN_OPTIONS"].empty() ? "print_suppressions=0"
                                                          : env["LSAN_OPTIONS"] + ":print_suppressions=0";
        for (const auto& [name, value] : options.environment) env[name] = value;
        for (const auto& name : options.unset) env.erase(name);

        std::vector<std::string> env_texts;
        for (const auto& [name, value] : env) env_texts.push_back(name + "=" + value);
        std::vector<char*> envp;
        for (auto& text : env_texts) envp.push_back(text.data());
        envp.push_back(nullptr);
        std::vector<std::string> argument_texts{options.program.empty() ? HORAVELLE_PROGRAM : options.program};
        argument_texts.insert(argument_texts.end(), arguments.begin(), arguments.end());
        std::vector<char*> argv;
        for (auto& text : argument_texts) argv.push_back(text.data());
        argv.push_back(nullptr);

        const auto errors_path = folder_ / "stderr.txt";
        std::filesystem::remove(log_path());
        // Everything the child needs is made before the fork: after it, only
        // calls that are safe in a copy of a threaded process.
        const std::string errors_file = errors_path.string();
        const pid_t pid = fork();
        if (pid == 0) {
            // The program must not outlive a test that dies.
            prctl(PR_SET_PDEATHSIG, SIGKILL);
            const int null_in = open("/dev/null", O_RDONLY);
            const int null_out = open("/dev/null", O_WRONLY);
            const int errors = open(errors_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (null_in < 0 || null_out < 0 || errors < 0) _exit(126);
            dup2(null_in, 0);
            dup2(null_out, 1);
            dup2(errors, 2);
            for (const int fd : {null_in, null_out, errors}) {
                if (fd > 2) close(fd);
            }
            for (const int fd : options.closed) close(fd);
            execve(argv[0], argv.data(), envp.data());
            _exit(127);
        }
        ProgramRun result;
        if (pid < 0) {
            ADD_FAILURE() << "cannot start " << HORAVELLE_PROGRAM;
            return result;
        }

        auto deadline = std::chrono::steady_clock::now() + options.limit;
        const auto end_soon = [&] {
            if (options.end_within) deadline = std::min(deadline, std::chrono::steady_clock::now() + *options.end_within);
        };
        int wait_status = 0;
        // The log as last seen, and since when it has not changed.
        std::string seen_log;
        auto still_since = std::chrono::steady_clock::now();
        for (;;) {
            const pid_t done = waitpid(pid, &wait_status, WNOHANG);
            if (done == pid) break;
            const std::string log = read_file(log_path());
            const auto now = std::chrono::steady_clock::now();
            if (log != seen_log) {
                seen_log = log;
                still_since = now;
            }
            const bool ready = options.ready ? options.ready()
                                             : !options.marker.empty() && log.find(options.marker) != std::string::npos;
            if (!result.marker_seen && ready) {
                result.marker_seen = true;
                if (options.on_marker) {
                    options.on_marker(pid);
                    end_soon();
                }
            }
            if (result.marker_seen && !options.on_marker && !result.closed_by_signal &&
                now - still_since >= options.settle) {
                result.closed_by_signal = true;
                kill(pid, SIGTERM);
                end_soon();
            }
            if (std::chrono::steady_clock::now() > deadline && !result.timed_out) {
                result.timed_out = true;
                kill(pid, SIGKILL);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        result.status = WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : 128 + WTERMSIG(wait_status);
        result.log = read_file(log_path());
        result.errors = read_file(errors_path);
        return result;
    }

    std::filesystem::path folder_;
};

}  // namespace horavelle_startup_test
