#pragma once

namespace dobrix {
struct Patch;
struct View;
}  // namespace dobrix

namespace dobrix::macros {

// Ends an open macro rename: the typed text, trimmed, becomes the macro's name (its default name
// when empty, cut to 10 characters; nothing is stored for a reference out of range). Sets
// `changed` even when the name stays the same; nothing at all when no rename is open.
void commit_rename(Patch& patch, View& view, bool& changed);

}  // namespace dobrix::macros
