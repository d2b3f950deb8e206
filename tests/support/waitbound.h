#pragma once

// How long a test waits for what is bound to happen (a line, a box, a
// window, a process that ends). Such a wait ends as soon as it happens and
// costs nothing when it passes, so the bound lies far past any stall of a
// crowded machine; the CTest timeout guards against a real hang.
constexpr int wait_bound_ms = 60000;
