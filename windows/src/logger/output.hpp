#pragma once
// Where finished log lines go.

#include <expected>
#include <memory>
#include <string>
#include <string_view>

namespace horavelle_windows::logger {

class Output {
public:
    virtual ~Output() = default;
    // Writes `bytes` at once and unbuffered, so nothing is lost when the process
    // ends without clean-up. Callers serialise their calls.
    virtual void write(std::string_view bytes) = 0;
    virtual bool is_terminal() const = 0;
};

// A file descriptor, written with write(2). Interrupted and partial writes are
// continued; other failures drop the rest of the line (a logger has nowhere to
// report them).
class FdOutput final : public Output {
public:
    FdOutput(int fd, bool owned);
    ~FdOutput() override;
    FdOutput(const FdOutput&) = delete;
    FdOutput& operator=(const FdOutput&) = delete;

    void write(std::string_view bytes) override;
    bool is_terminal() const override;

private:
    int fd_;
    bool owned_;
};

// The standard error stream.
std::unique_ptr<Output> standard_error();

// Creates or truncates `path` for writing; the error is the system's text.
std::expected<std::unique_ptr<Output>, std::string> open_log_file(const std::string& path);

}  // namespace horavelle_windows::logger
