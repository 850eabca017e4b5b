// The executable's allocator setting, linked into this test program as into
// the executable: a picture-sized block taken after one was freed still gets
// pages of its own, which nothing clears byte by byte.

#include <gtest/gtest.h>

#include <cstdlib>

#include <malloc.h>

namespace {
// Where the blocks go, so that the compiler cannot leave out a block taken
// and freed unused.
void* volatile taken;
}  // namespace

TEST(Allocator, APictureSizedBlockTakenAfterOneWasFreedGetsPagesOfItsOwn) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the sanitizers bring allocators of their own";
#else
    constexpr std::size_t picture = std::size_t{1024} * 1024 * 4;  // 1024 x 1024 pixels
    // Freeing a block that had pages of its own is what raised glibc's
    // threshold past it.
    taken = std::calloc(1, picture);
    std::free(taken);
    const std::size_t apart_before = mallinfo2().hblks;
    taken = std::calloc(1, picture);
    ASSERT_NE(taken, nullptr);
    EXPECT_EQ(mallinfo2().hblks, apart_before + 1);
    std::free(taken);
#endif
}
