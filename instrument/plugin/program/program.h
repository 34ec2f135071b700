#pragma once

// The standalone program: the instrument on the standalone host.

namespace dobrix {

// Marks the process as the standalone program: every plug-in logic created afterwards switches
// its kit's clock override on, since no host clock is there to follow.
void prefer_internal_clock();

// Lets each kit's MIDI channel set the standalone's process-wide MIDI input filter. The hook runs
// on the audio thread; without a MIDI controller installed yet it does nothing.
void install_channel_filter_hook();

// The program: the clock flag first, then the channel hook, then the standalone host with both
// launch defaults unset. Answers the exit status when the chosen mode returns.
int main(int argc, const char* const* argv);

}  // namespace dobrix
