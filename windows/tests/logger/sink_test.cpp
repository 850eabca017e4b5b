/*
 * Tests the sink in use: as the logger installed for the process, under several writing threads,
 * and on a real file descriptor. A message sent through a Target is first checked by level and
 * target, then formatted, then checked against the filter's expression, and at last written as a
 * line to the sink's output. The clock is passed in and returns a fixed time, so whole lines can
 * be compared. The outputs share their text with the test, which can read it after the sink has
 * taken ownership of them.
 */
#include "logger/sink.hpp"

#include "string_output.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <thread>

namespace {

using namespace std::chrono;
using horavelle_platform::log::Level;
using horavelle_test::StringOutput;
using horavelle_windows::logger::FdOutput;
using horavelle_windows::logger::LogSink;
using horavelle_windows::logger::parse_filter;

namespace fs = std::filesystem;

const system_clock::time_point fixed_time = sys_days{2025y / December / 14} + 21h + 8min + 1s + 123ms;

// Counts how often it is formatted.
struct Counted {
    // A pointer, because formatting receives the object as const and the count has to outlive the
    // argument.
    int* calls;
};

}  // namespace

// A specialisation of a template from fmt cannot be declared inside the unnamed namespace, which
// is why that is closed before this and opened again after it. It has to come before the first
// message that formats a Counted.
template <>
struct fmt::formatter<Counted> : fmt::formatter<std::string_view> {
    auto format(const Counted& counted, fmt::format_context& ctx) const -> decltype(ctx.out()) {
        ++*counted.calls;
        return fmt::formatter<std::string_view>::format("counted", ctx);
    }
};

namespace {

// Installs a sink for the process and removes it again at the end of the test.
class LoggerInstalled : public ::testing::Test {
protected:
    // Returns the shared text because the output itself now belongs to the sink. The warnings from
    // parse_filter are dropped, so a mistyped spec would show up only through what gets written.
    std::shared_ptr<StringOutput::Text> install(const char* spec) {
        auto output = std::make_unique<StringOutput>();
        auto text = output->text();
        horavelle_platform::log::install(std::make_unique<LogSink>(parse_filter(spec).filter, false, std::move(output),
                                                               [] { return fixed_time; }));
        return text;
    }
    // The installed sink is shared by the whole process; left in place, it would receive the
    // messages of later tests.
    void TearDown() override { horavelle_platform::log::install(nullptr); }
};

// The arguments count their own formatting, so calls staying at 0 proves that the level check
// comes first. Target b matches no directive, so even its error is refused.
TEST_F(LoggerInstalled, DisabledMessagesAreNeverFormatted) {
    auto text = install("horavelle_test::a=info");
    constexpr horavelle_platform::log::Target a{"horavelle_test::a"};
    constexpr horavelle_platform::log::Target b{"horavelle_test::b"};
    int calls = 0;

    a.debug("{}", Counted{&calls});
    a.trace("{}", Counted{&calls});
    b.error("{}", Counted{&calls});
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(text->get(), "");

    a.info("value {}", Counted{&calls});
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(text->get(), "[2025-12-14T21:08:01.123Z INFO  horavelle_test::a] value counted\n");
    EXPECT_TRUE(a.enabled(Level::Info));
    EXPECT_FALSE(a.enabled(Level::Debug));
}

// Both messages pass the level check, and the expression sees the text with its arguments filled
// in. It keeps the first for "took" and drops the second.
TEST_F(LoggerInstalled, ExpressionFilterDropsUnmatchedMessages) {
    auto text = install("info/took");
    constexpr horavelle_platform::log::Target timing{"horavelle_core::timing"};
    timing.info("Resume: window creation took {}", "12ms");
    timing.info("Resume: total {}", "29ms");
    EXPECT_EQ(text->get(), "[2025-12-14T21:08:01.123Z INFO  horavelle_core::timing] Resume: window creation took 12ms\n");
}

// Writes each call in small pieces with a pause after the first, as a slow
// device would; only the sink's own lock keeps two lines apart. One pause a
// call is enough to let the other writers in: a pause after every piece made
// the test wait for the scheduler tens of thousands of times with the sink's
// lock held, minutes on a busy machine.
class ChunkedOutput final : public horavelle_windows::logger::Output {
public:
    explicit ChunkedOutput(std::shared_ptr<StringOutput::Text> text) : text_(std::move(text)) {}
    void write(std::string_view bytes) override {
        bool first = true;
        while (!bytes.empty()) {
            size_t n = std::min<size_t>(bytes.size(), 64);
            {
                // The lock covers one piece, not the whole call, so pieces from two calls could
                // mix if the sink let both in at once. A call of 1057 bytes, the length of thread
                // 0's first entry, makes 17 pieces.
                std::lock_guard lock(text_->mutex);
                text_->bytes.append(bytes.substr(0, n));
            }
            bytes.remove_prefix(n);
            if (first) std::this_thread::yield();
            first = false;
        }
    }
    bool is_terminal() const override { return false; }

private:
    std::shared_ptr<StringOutput::Text> text_;
};

TEST(LoggerSink, ConcurrentWritersNeverInterleave) {
    auto text = std::make_shared<StringOutput::Text>();
    LogSink sink(parse_filter("trace").filter, false, std::make_unique<ChunkedOutput>(text),
                 [] { return fixed_time; });

    constexpr int threads = 8;
    constexpr int per_thread = 200;
    constexpr size_t body = 1000;
    {
        // A jthread joins when it is destroyed, so leaving this block waits for all writers before
        // the text is read. The lambda copies t because the loop goes on changing it.
        std::vector<std::jthread> writers;
        for (int t = 0; t < threads; ++t) {
            writers.emplace_back([&sink, t] {
                std::string filler(body, static_cast<char>('a' + t));
                for (int i = 0; i < per_thread; ++i) {
                    sink.write(Level::Info, "horavelle_test", fmt::format("{} {}\n{}", t, i, filler));
                }
            });
        }
    }

    // Every message is two physical lines: "[...] <thread> <index>" and the
    // indented filler of that thread's letter.
    std::istringstream in(text->get());
    const std::string head = "[2025-12-14T21:08:01.123Z INFO  horavelle_test] ";
    std::set<std::pair<int, int>> seen;
    std::string first;
    std::string second;
    while (std::getline(in, first)) {
        ASSERT_TRUE(first.starts_with(head)) << first.substr(0, 80);
        int t = -1;
        int i = -1;
        char rest = 0;
        // The result must be exactly 2: the extra %c would make it 3 if anything followed the
        // index, such as a piece of another thread's line.
        ASSERT_EQ(std::sscanf(first.c_str() + head.size(), "%d %d%c", &t, &i, &rest), 2) << first.substr(0, 80);
        ASSERT_TRUE(t >= 0 && t < threads);
        ASSERT_TRUE(std::getline(in, second));
        // Thread 2, for example, must be followed by four blanks and 1000 times the letter c. A
        // foreign letter or a wrong length means that two entries were mixed.
        ASSERT_EQ(second, "    " + std::string(body, static_cast<char>('a' + t))) << "thread " << t << " line " << i;
        seen.insert({t, i});
    }
    // The set holds distinct pairs of thread and index, so 8 * 200 = 1600 of them means that no
    // message was lost.
    EXPECT_EQ(seen.size(), static_cast<size_t>(threads * per_thread));
}

TEST(LoggerSink, WritesToAFileDescriptorWhole) {
    fs::path path = fs::path(HORAVELLE_TEST_OUTPUT) / ("logger-fd-" + std::to_string(::getpid()) + ".log");
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0);
    {
        // The empty spec lets errors through, so this message is written. The sink is gone at the
        // end of the block, before the file is read back.
        LogSink sink(parse_filter("").filter, false, std::make_unique<FdOutput>(fd, true), [] { return fixed_time; });
        sink.write(Level::Error, "horavelle_windows", std::string(100000, 'x'));
    }
    std::ifstream in(path);
    std::string written((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Compares the whole content, 51 bytes of head, 100000 of message and the line break, so a
    // write cut short would show.
    EXPECT_EQ(written, "[2025-12-14T21:08:01.123Z ERROR horavelle_windows] " + std::string(100000, 'x') + "\n");
    fs::remove(path);
}

}  // namespace
