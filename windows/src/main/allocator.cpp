// Large allocations always get memory of their own from the system.
//
// glibc serves an allocation of at least its mmap threshold with pages of its
// own, which the system gives zeroed and lays in only where they are written,
// and hands them back when it is freed. The threshold starts at 128 KiB, but
// glibc raises it to the size of each such block freed, up to 32 MiB: after a
// few pictures have come and gone, picture-sized allocations come from the
// heaps of the allocator's arenas instead, and a zeroed allocation there
// (cairo's surfaces) is cleared byte by byte, which lays in every page of it.
// A group nested in hundreds of filtered groups holds one surface the size of
// its drawing for each level while it is drawn: on a worker thread that came
// to hundreds of megabytes for each group drawn, where mostly untouched
// system pages cost a few dozen. Those pages cost a fault each when first
// written, so such a face takes a few times longer to draw: the price of
// memory that stays bounded. The threshold is fixed at 1 MiB, a picture of
// 512 x 512 pixels: below it, one surface for each of the 256 levels that
// librsvg nests is a quarter of a gigabyte at most; and the many blocks of
// 128 KiB to 1 MiB that the program takes while it starts stay in the arenas
// (taken from the system, they slowed the built-in face's first frame by 8%).
// It is set from the executable's pre-initialisers, before anything of the
// process allocates.

#include <malloc.h>

namespace {

constexpr int mmap_threshold = 1024 * 1024;

void keep_large_allocations_apart(int, char**, char**) { mallopt(M_MMAP_THRESHOLD, mmap_threshold); }

}  // namespace

__attribute__((used, section(".preinit_array"))) void (*const horavelle_keep_large_allocations_apart)(
    int, char**, char**) = keep_large_allocations_apart;
