#pragma once

namespace varne {
class Ui;
}

namespace dobrix::widgets {

// The pointer hold of a loading sample: while it is set, hover highlights, hover cursors, value
// editors and menus skip their hover effects (clicks still answer). The editor frame writes it
// every frame from the view's sample-loading flag and is its only writer.
void set_wav_hold(const varne::Ui& ui, bool on);
// The stored flag; false when never set.
bool wav_held(const varne::Ui& ui);

// Covers the whole area with a catcher of presses and drags (registered last, so on top), with
// the arrow cursor over it: nothing beneath reacts to the pointer while a sample loads.
void hold_pointer(const varne::Ui& ui);

}  // namespace dobrix::widgets
