// This process's tray on the machine's desktop endpoint: after every change
// of its icons or of its open popup menu the process publishes its whole
// tray there, and a thread of its own takes the clicks and menu choices sent
// to it and performs them here, as the user's mouse would.
#pragma once

// Publishes the tray as it is now. Without a desktop endpoint (no machine
// service listens) nothing happens; the icons work in the process all the same.
void PublishTrayToDesktop();
// The same for a tray that did not change since it was published: only
// when the endpoint may not hold it (it went away, or never answered).
void PublishTrayToDesktopIfLost();
