// The DSD plug-in's settings under "Plugins\Input\DSD" in the user settings.
// Every call opens the key, reads or writes one value and closes it again,
// so it sees what another process stored a moment before.
#pragma once

// "Low-pass mode": 0 Safe, 1 Medium, 2 Permissive, 3 Off (default 0).
int GetDSDLowPassMode();
void SetDSDLowPassMode(int mode);
// "DST Decoding Threads": 0 lets the DST decoder choose by processor count,
// another value is the number of decoder threads (default 0).
int GetDSTDecodingThreads();
void SetDSTDecodingThreads(int threads);
