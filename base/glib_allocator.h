#pragma once
// GLib before 2.76 serves its small blocks (every GObject among them) from its own slice
// allocator, whose shared magazines the threads converting Outlook messages at once take turns
// at; the C library's allocator keeps threads apart. GLib reads its setting (G_SLICE) once, as the
// library is loaded, so only a new image of the program can change it.

namespace base {

// Main thread, first thing in main, before any other thread starts: unless G_SLICE is set
// already, sets it to always-malloc and runs the program again in place with the same arguments
// (the same process). When that fails, returns and the program runs on as it was.
void RestartWithSystemAllocatorForGLib(char** argv);

}  // namespace base
