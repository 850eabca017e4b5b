#pragma once
// Test helper: a private X server for the tests that need a real display.
// Xvfb picks a free display number itself (-displayfd), so tests running at
// the same time never meet on one server.

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <string>

namespace horavelle_test {

class Xvfb {
public:
    // Xvfb at the given screen size, or null when it is missing or does not start.
    static std::unique_ptr<Xvfb> start(const std::string& screen = "1024x768x24") {
        int fds[2];
        if (pipe(fds) != 0) return nullptr;
        const pid_t pid = fork();
        if (pid < 0) {
            close(fds[0]);
            close(fds[1]);
            return nullptr;
        }
        if (pid == 0) {
            // Gone with the test, and off the test's output streams, so that a
            // test that dies leaves no server that holds them open.
            prctl(PR_SET_PDEATHSIG, SIGTERM);
            const int null_out = open("/dev/null", O_WRONLY);
            if (null_out >= 0) {
                dup2(null_out, STDOUT_FILENO);
                dup2(null_out, STDERR_FILENO);
            }
            close(fds[0]);
            const std::string fd = std::to_string(fds[1]);
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(), "-nolisten", "tcp",
                   "-noreset", static_cast<char*>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        auto server = std::unique_ptr<Xvfb>(new Xvfb());
        server->pid_ = pid;
        // Xvfb writes its display number once it accepts connections.
        std::string number;
        char c = 0;
        while (read(fds[0], &c, 1) == 1 && c != '\n') number += c;
        close(fds[0]);
        if (number.empty()) return nullptr;  // the destructor ends the process
        server->display_ = ":" + number;
        return server;
    }

    // As start(), and then the server is DISPLAY for this process, with SDL
    // set to its X11 driver.
    static std::unique_ptr<Xvfb> start_as_display(const std::string& screen = "1024x768x24") {
        auto server = start(screen);
        if (server) {
            setenv("DISPLAY", server->display_.c_str(), 1);
            setenv("SDL_VIDEODRIVER", "x11", 1);
        }
        return server;
    }

    Xvfb(const Xvfb&) = delete;
    Xvfb& operator=(const Xvfb&) = delete;

    ~Xvfb() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
    }

    // The display's name, as ":<number>".
    const std::string& display() const { return display_; }

private:
    Xvfb() = default;
    pid_t pid_ = -1;
    std::string display_;
};

}  // namespace horavelle_test
