#pragma once
// The window toolkit's application object for these tests. Made on first use rather than in main,
// so that a test can still fork a process that has no threads yet; main thread only.

class QApplication;

namespace robustness {

QApplication& Application();
// Destroys it, if it was made; main calls this after the last test.
void DestroyApplication();

}  // namespace robustness
