// Starts as the program does, then prints what the allocator test checks: G_SLICE, the arguments
// it was given, and how many bytes of the C library's heap each of GLib's small blocks takes.
#include <glib.h>
#include <malloc.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "base/glib_allocator.h"

int main(int argc, char** argv)
{
    base::RestartWithSystemAllocatorForGLib(argv);
    const char* slice = std::getenv("G_SLICE");
    std::printf("G_SLICE=%s\n", slice ? slice : "");
    for (int i = 1; i < argc; ++i) std::printf("argument=%s\n", argv[i]);
    constexpr int kBlocks = 1000;
    constexpr gsize kBlockSize = 40;
    std::vector<void*> blocks;
    blocks.reserve(kBlocks);
    const std::size_t before = mallinfo2().uordblks;
    for (int i = 0; i < kBlocks; ++i) blocks.push_back(g_slice_alloc(kBlockSize));
    std::printf("heap bytes per block=%zu\n", (mallinfo2().uordblks - before) / kBlocks);
    for (void* block : blocks) g_slice_free1(kBlockSize, block);
    return 0;
}
