#pragma once
// The window toolkit's application object for tests whose main does not make one. Made on first
// use rather than in main, so that a test can still fork a process that has no threads yet; main
// thread only.

class QApplication;

namespace testsupport {

// The running application: the one the test's main made, or else one made now.
QApplication& Application();
// Destroys the one made here, if any; such a main calls this after the last test.
void DestroyApplication();

}  // namespace testsupport
