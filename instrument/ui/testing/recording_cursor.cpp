/*
 * Swaps a shared record in as the process's native cursor for the life of one object and zeroes
 * the wanted and shown cursor values around it, so two such objects must not overlap.
 */
#include "instrument/ui/testing/recording_cursor.h"

#include <utility>

#include "instrument/ui/widgets/cursor.h"

namespace dobrix::testing {
namespace {

void quiet_cursor() {
  widgets::WANT_CURSOR.store(0);
  widgets::SHOWN_CURSOR.store(0);
}

}  // namespace

RecordingCursor::RecordingCursor() : record_(std::make_shared<CursorRecord>()) {
  quiet_cursor();
  varne::install_native_cursor(record_);
}

RecordingCursor::~RecordingCursor() {
  varne::install_native_cursor(nullptr);
  quiet_cursor();
}

std::vector<varne::CursorIcon> RecordingCursor::take() { return std::exchange(record_->shown, {}); }

}  // namespace dobrix::testing
