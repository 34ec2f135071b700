#pragma once

// The editor's small settings files in the support folder. Unlike the kit folder list they are
// never set aside: a file that does not read leaves the settings at their defaults and stays as
// it is until the next change writes it.

#include <string_view>

#include "framework/utils/function_ref.h"
#include "instrument/core/json_doc.h"
#include "instrument/core/json_value.h"

namespace dobrix::prefs {

// Hands the document in support folder/`name` to `read`, which answers whether the document has
// the file's form. False when the settings keep their defaults: silently without a support
// folder, without the file or for an empty or blank file; with one line on stderr,
// "dobrix: could not read {what}: {why}", for a file that cannot be read, parsed or read as the
// record.
bool read_prefs(std::string_view name, std::string_view what, varne::FnRef<bool(JsonNode)> read);

// Writes `document`, pretty-printed, to support folder/`name`. False without a support folder
// (silently) or when the write fails, which prints "dobrix: could not save {what}: {why}". A
// file put in place whose folder could not be flushed is written: true, with "dobrix: saved
// {what}, but could not flush its folder: {why}".
bool save_prefs(std::string_view name, std::string_view what, const JsonValue& document);

}  // namespace dobrix::prefs
