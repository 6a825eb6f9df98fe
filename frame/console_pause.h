// A pause on the console that a key press ends early.
#pragma once

// Wait up to `milliseconds`, looking for a key press on the console every
// 50 ms; returns early when one is seen. Without a console it simply waits.
void pauseForConsoleKey(unsigned milliseconds);
