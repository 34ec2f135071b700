#pragma once

// Reading a settings file of the support folder whose failed read is answered by starting again
// from defaults and writing them back. The user's file is never simply written over: one whose
// text is bad is first kept beside it and named on stderr, and one that could not be read at all
// is left as it is and not written while it cannot be read.

#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

#include "framework/utils/function_ref.h"
#include "framework/utils/replace_file.h"
#include "instrument/core/json_value.h"

namespace dobrix {

enum class SettingsRead {
  Parsed,       // `parse` took the file's text
  Missing,      // no file: start from defaults and write them
  SetAside,     // bad text, not a regular file, too large or a dangling link, kept aside: the same
  LeftInPlace,  // bad, and could not be moved aside: defaults, but write nothing over it
  Unread,       // opening or reading it failed (the file may well be good): write nothing
};

// True when the file may be written after such a read: it was read, or it is out of the way.
bool may_write_after(SettingsRead read);

// Reads `file` with the settings bound and hands its text to `parse`, which answers whether it
// took it. A file whose bytes do not parse, that is not a regular file, that is larger than the
// bound or that is a symbolic link to nothing (the link itself) is renamed to
// "<file>.unreadable", or "<file>.unreadable-2", "-3", ... when that is taken (a kept file is
// never replaced), and one line on stderr names it. An error opening or
// reading it leaves it in place and calls `unread` with the reason, once for each state of the
// file, so that a file read every frame is not named every frame.
SettingsRead read_settings_file(const std::filesystem::path& file,
                                varne::FnRef<bool(std::string_view text)> parse,
                                varne::FnRef<void(const std::string& reason)> unread);

// Writes a settings file of the support folder, the document pretty-printed, making its missing
// folders. The text replaces the file by rename, so a crash or a full disk never leaves half a
// file, and the file is always owner-only (0600): settings name the user's folders and devices.
// A document that cannot be printed (text that is not UTF-8) fails with nothing written.
varne::WriteResult write_settings_file(const std::filesystem::path& file,
                                       const JsonValue& document);

}  // namespace dobrix
