/*
 * Runs the face file reader against real files, pipes, devices and folders, and the UTF-8 check
 * against single byte sequences. The file tests share a fixture that makes a folder, writes named
 * files into it and returns their paths for the reader. Refusals are compared by their exact
 * message, so a change of wording in the reader shows up here.
 */
#include "horavelle_core/view/face_file.hpp"

#include "support/hang_guard.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string_view>

namespace {

using namespace horavelle_core::view;
namespace fs = std::filesystem;

// A folder of its own for each test, removed afterwards.
class FaceFile : public ::testing::Test {
protected:
    // The process id and the test's name together keep parallel runs and neighbouring tests out of
    // each other's folders.
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("horavelle-face-file-" + std::to_string(::getpid()) + "-" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }
    // The stream is a temporary, closed at the end of its statement, so the bytes are in the file
    // before the path is returned. Binary mode keeps them unchanged.
    std::string write(std::string_view name, std::string_view bytes) {
        const auto path = dir_ / name;
        std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        return path.string();
    }
    fs::path dir_;
};

TEST_F(FaceFile, ReadsATextFileWhole) {
    // The length is given because the text holds a zero byte, where a plain C string would end: 5
    // + 2 + 3 + 4 + 1 + 6 = 21 bytes.
    const std::string text("<svg>\xC3\xA4\xE2\x82\xAC\xF0\x9F\x95\x90\0</svg>", 21);
    EXPECT_EQ(read_face_file(write("face.svg", text)), text);
    EXPECT_EQ(read_face_file(write("empty.svg", "")), std::string());
}

TEST_F(FaceFile, RefusesWhatIsNoRegularFile) {
    const std::string fifo = (dir_ / "pipe.svg").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // A FIFO without a writer would block an ordinary open for good, and
    // /dev/zero never ends.
    const horavelle_test::HangGuard guard(60);
    for (const std::string& path : {fifo, std::string("/dev/zero"), dir_.string()}) {
        const auto result = read_face_file(path);
        ASSERT_FALSE(result.has_value()) << path;
        EXPECT_EQ(result.error(), "not a regular file") << path;
    }

    const auto missing = read_face_file((dir_ / "missing.svg").string());
    ASSERT_FALSE(missing.has_value());
    // A missing file reports the system's error, not the "not a regular file" text used above.
    EXPECT_EQ(missing.error(), "No such file or directory (os error 2)");
}

TEST_F(FaceFile, RefusesFilesLargerThan64MiB) {
    const std::string path = write("huge.svg", "");
    // A sparse file: its size costs no disk space.
    ASSERT_EQ(::truncate(path.c_str(), MAX_FACE_FILE_BYTES + 1), 0);
    const auto huge = read_face_file(path);
    ASSERT_FALSE(huge.has_value());
    EXPECT_EQ(huge.error(), "file is larger than 64 MiB");

    // The limit itself is still allowed. The sparse file reads as zero bytes, which are valid
    // UTF-8, so the text check does not refuse it.
    ASSERT_EQ(::truncate(path.c_str(), MAX_FACE_FILE_BYTES), 0);
    const auto at_limit = read_face_file(path);
    ASSERT_TRUE(at_limit.has_value()) << at_limit.error();
    EXPECT_EQ(at_limit->size(), MAX_FACE_FILE_BYTES);
}

TEST_F(FaceFile, RefusesTextThatIsNotUtf8) {
    // 0xE4 announces a three-byte sequence, but "<" follows where a continuation byte is needed.
    const auto latin1 = read_face_file(write("latin1.svg", "<svg>\xE4</svg>"));
    ASSERT_FALSE(latin1.has_value());
    EXPECT_EQ(latin1.error(), "stream did not contain valid UTF-8");
}

// The rows sit on both sides of each boundary: ED 9F BF is the last code point before the
// surrogates and ED A0 80 the first surrogate.
TEST(Utf8, AcceptsOnlyWellFormedSequences) {
    const struct {
        std::string_view bytes;
        bool valid;
    } cases[] = {
        {"", true},
        {"plain", true},
        {"\xC2\x80", true},
        {"\xDF\xBF", true},
        {"\xE0\xA0\x80", true},
        {"\xED\x9F\xBF", true},          // U+D7FF
        {"\xEF\xBF\xBF", true},
        {"\xF0\x90\x80\x80", true},
        {"\xF4\x8F\xBF\xBF", true},      // U+10FFFF
        {"\xC0\xAF", false},             // overlong "/"
        {"\xC1\xBF", false},
        {"\xE0\x9F\xBF", false},         // overlong
        {"\xED\xA0\x80", false},         // a surrogate
        {"\xF0\x8F\xBF\xBF", false},     // overlong
        {"\xF4\x90\x80\x80", false},     // above U+10FFFF
        {"\xF5\x80\x80\x80", false},
        {"\x80", false},                 // a continuation byte alone
        {"\xC3", false},                 // cut short
        {"\xE2\x82", false},
        {"\xE2\x28\xA1", false},
        {"\xFF", false},
    };
    for (const auto& c : cases) {
        // PrintToString makes the bytes readable in the failure message.
        EXPECT_EQ(is_valid_utf8(c.bytes), c.valid) << testing::PrintToString(std::string(c.bytes));
    }
}

}  // namespace
