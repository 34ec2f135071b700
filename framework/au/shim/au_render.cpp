// The audio path of an instance: Render, and the calls that queue parameter changes and MIDI for
// it.

#include <algorithm>
#include <cstring>

#include "framework/au/shim/au_component.h"
#include "framework/au/shim/au_midi_output.h"
#include "framework/utils/saturate.h"

namespace varne::au_shim {

namespace {

// Copies the registrations into the instance's own storage before calling them, so a notifier that
// adds or removes one does not disturb this pass. Pre and post each take a fresh copy, so a change
// between the two applies to the post pass of the same block. When no consistent copy can be had,
// the pass is skipped.
void call_notifiers(AuShimInstance& s, std::uint32_t flags, const vau_time_stamp* time_stamp,
                    std::uint32_t bus, std::uint32_t frames, vau_buffer_list* buffers) {
  if (!s.notifiers.copy(s.notifier_copy)) return;
  for (std::size_t i = 0; i < s.notifier_copy.count; ++i) {
    const RenderNotifiers::Entry& e = s.notifier_copy.entries[i];
    // A fresh copy for each call: what one notifier writes to the flags reaches neither the next
    // notifier nor the host.
    std::uint32_t phase_flags = flags;
    e.proc(e.user, &phase_flags, time_stamp, bus, frames, buffers);
  }
}

// A null list counts as no buffers, and a longer one is cut at kMaxChannels, which bounds the
// loops of render_busy.
std::uint32_t host_buffer_count(const vau_buffer_list* buffers) {
  return buffers ? std::min<std::uint32_t>(buffers->count, kMaxChannels) : 0;
}

// While Initialize, Uninitialize or Reset runs on another thread: silence in the host's own
// buffers, and the queues kept for the next block. A buffer the host left to the component
// cannot be lent one of ours while they may be replaced.
vau_status render_busy(std::uint32_t* flags, std::uint32_t frames, vau_buffer_list* buffers) {
  // All buffers are checked before the first is cleared, so a refused call leaves the host's
  // memory as it was.
  const std::uint32_t count = host_buffer_count(buffers);
  for (std::uint32_t i = 0; i < count; ++i) {
    if (!buffers->buffers[i].data) return VAU_ERR_UNINITIALIZED;
  }
  for (std::uint32_t i = 0; i < count; ++i) {
    vau_buffer& b = buffers->buffers[i];
    // Four bytes a sample, bounded by the size the host gave: 512 frames clear 2048 bytes, or 1024
    // if the buffer holds no more.
    std::memset(b.data, 0, std::min<std::size_t>(std::size_t(frames) * 4, b.byte_size));
  }
  *flags |= VAU_RENDER_OUTPUT_IS_SILENCE;
  return VAU_OK;
}

// Fills `count` channel buffers from `first` through the element's render callback, else its
// connection, else with zeros. Data a source hands back in its own buffers is copied in.
vau_status pull(AuShimInstance& s, const InputSource& source, std::uint32_t bus,
                std::size_t first, std::size_t count, std::uint32_t* flags,
                const vau_time_stamp* time_stamp, std::uint32_t frames) {
  // With no channels to fill, the source is not called at all, even when the host has set one.
  if (count == 0) return VAU_OK;
  const vau_render_callback& callback = source.callback;
  const vau_connection& connection = source.connection;
  const std::size_t bytes = std::size_t(frames) * 4;
  if (!callback.proc && !connection.source) {
    for (std::size_t i = 0; i < count; ++i) std::memset(s.channel_buffers[first + i], 0, bytes);
    return VAU_OK;
  }
  // The list is rebuilt for each pull, because a source may have replaced pointers or sizes in it
  // the last time. Each entry is one channel with room for exactly this block.
  s.pull.count = static_cast<std::uint32_t>(count);
  for (std::size_t i = 0; i < count; ++i) {
    s.pull.buffers[i] = vau_buffer{1, static_cast<std::uint32_t>(bytes), s.channel_buffers[first + i]};
  }
  static const vau_time_stamp kNoTime{};
  const vau_time_stamp* stamp = time_stamp ? time_stamp : &kNoTime;
  // The callback wins when both are set. It is told this unit's input element, while a connected
  // unit is asked for its own output, the one stored in the connection.
  const vau_status status =
      callback.proc ? callback.proc(callback.user, flags, stamp, bus, frames, s.pull.list())
                    : vau_unit_render(connection.source, flags, stamp, connection.source_output,
                                      frames, s.pull.list());
  if (status != VAU_OK) return status;
  for (std::size_t i = 0; i < count; ++i) {
    // The source may have filled the buffer lent to it, pointed the entry at its own memory or
    // left it null. Only the first needs no work here; a null entry becomes silence.
    const void* data = s.pull.buffers[i].data;
    float* own = s.channel_buffers[first + i];
    if (!data) {
      std::memset(own, 0, bytes);
    } else if (data != own) {
      // A move and not a plain copy, since the pointer handed back may overlap the component's own
      // buffers. The size the source reports limits what is read from it.
      std::memmove(own, data, std::min<std::size_t>(bytes, s.pull.buffers[i].byte_size));
    }
  }
  return VAU_OK;
}

// Takes what the host set, each record whole; one that every try found mid-change stays as the
// last block had it.
void refresh_host_records(AuShimInstance& s) {
  constexpr int kTries = 4;
  HostRecords& r = s.render_records;
  if (auto source = s.main_input.read(kTries)) r.main_input = *source;
  if (auto source = s.sidechain_input.read(kTries)) r.sidechain_input = *source;
  if (auto callbacks = s.host_callbacks.read(kTries)) {
    const vau_host_callbacks& h = *callbacks;
    r.host_callbacks = h;
    // Derived again with each new record, so transport_record can skip a host that gave none of
    // the four procedures.
    r.has_host_callbacks =
        h.beat_and_tempo || h.musical_time || h.transport_state || h.transport_state2;
  }
  if (auto output = s.midi_output.read(kTries)) r.midi_output = *output;
}

// Asks the host's callbacks for tempo, time signature and transport state, each on its own.
// Results go first to locals and are taken only on VAU_OK, so a failed call leaves its fields
// zero. One answer is enough to mark the record valid, which means a valid record may still have
// zero fields.
AuTransport transport_record(const HostRecords& r, const vau_time_stamp* time_stamp) {
  AuTransport t{};
  bool answered = false;
  if (r.has_host_callbacks) {
    const vau_host_callbacks& h = r.host_callbacks;
    if (h.beat_and_tempo) {
      double beat = 0.0;
      double tempo = 0.0;
      if (h.beat_and_tempo(h.user, &beat, &tempo) == VAU_OK) {
        t.beat_position = beat;
        t.tempo = tempo;
        answered = true;
      }
    }
    if (h.musical_time) {
      std::uint32_t to_next_beat = 0;
      float numerator = 0.0f;
      std::uint32_t denominator = 0;
      double downbeat = 0.0;
      if (h.musical_time(h.user, &to_next_beat, &numerator, &denominator, &downbeat) == VAU_OK) {
        // The host gives the numerator as a float, and a plain cast of one outside the integer's
        // range would be undefined.
        t.time_sig_numerator = saturate_cast<std::int32_t>(numerator);
        t.time_sig_denominator = denominator;
        t.bar_start_beat = downbeat;
        answered = true;
      }
    }
    bool playing = false;
    bool recording = false;
    bool changed = false;
    bool cycling = false;
    double position = 0.0;
    double cycle_start = 0.0;
    double cycle_end = 0.0;
    // Starts as a failure, so that a host with neither transport procedure counts as not having
    // answered.
    vau_status state = -1;
    if (h.transport_state2) {
      state = h.transport_state2(h.user, &playing, &recording, &changed, &position, &cycling,
                                 &cycle_start, &cycle_end);
    } else if (h.transport_state) {
      // The older procedure has no recording argument, so recording is reported as false.
      state = h.transport_state(h.user, &playing, &changed, &position, &cycling, &cycle_start,
                                &cycle_end);
      recording = false;
    }
    if (state == VAU_OK) {
      t.playing = playing;
      t.recording = recording;
      t.cycling = cycling;
      t.sample_position = position;
      t.cycle_start_beat = cycle_start;
      t.cycle_end_beat = cycle_end;
      answered = true;
    }
  }
  // The time stamp is used only when no callback answered. It gives a sample position alone, so
  // tempo and beat stay zero.
  if (!answered && time_stamp && (time_stamp->flags & VAU_TIME_SAMPLE_VALID) != 0) {
    t.sample_position = time_stamp->sample_time;
    answered = true;
  }
  t.valid = answered ? 1 : 0;
  return t;
}

}  // namespace

// Renders one block: takes the lifecycle lock if it is free, checks sizes, copies the host's
// records, runs the pre notifiers, pulls main and sidechain input into the channel buffers,
// empties the queues, calls the plug-in's process, then hands the outputs to the host and runs the
// post notifiers. The size checks come before the notifiers and pulls, and the queues are emptied
// only after the main input has arrived, so a block refused or failed before then keeps its events
// for the next one.
vau_status au_v2_render(void* self, std::uint32_t* action_flags, const vau_time_stamp* time_stamp,
                        std::uint32_t bus, std::uint32_t frames, vau_buffer_list* buffers) {
  AuShimInstance& s = self_of(self);
  const AuCallbacks* table = table_of(s);
  if (!table) return VAU_ERR_UNINITIALIZED;
  std::uint32_t no_flags = 0;
  std::uint32_t* flags = action_flags ? action_flags : &no_flags;
  // Remembered before the lock is tried, so even a busy block marks its thread.
  // au_v2_set_parameter compares against it to decide whether to queue a change.
  s.render_thread.store(current_thread_id(), std::memory_order_relaxed);
  *flags &= ~std::uint32_t{VAU_RENDER_OUTPUT_IS_SILENCE};
  std::unique_lock lock(s.lifecycle, std::try_to_lock);
  if (!lock.owns_lock()) return render_busy(flags, frames, buffers);
  if (!s.initialized) return VAU_ERR_UNINITIALIZED;
  // The buffers were sized by Initialize: a maximum raised since then must not reach past them.
  const std::uint32_t limit = std::min(s.max_frames.load(std::memory_order_relaxed),
                                       s.buffer_frames.load(std::memory_order_relaxed));
  // With buffers sized for 1024 frames and a maximum since raised to 4096, the limit stays 1024.
  // Before the buffers have been sized, buffer_frames is 0.
  if (frames > limit) return VAU_ERR_TOO_MANY_FRAMES;

  const ShimProcess& p = *s.process;
  const std::size_t inputs = p.main_input_channels() != 0
                                 ? std::min<std::size_t>(s.input_format.channels_per_frame, kMaxChannels)
                                 : 0;
  const std::size_t outputs =
      p.output_channels() != 0 ? std::min<std::size_t>(s.output_format.channels_per_frame, kMaxChannels)
                               : 0;
  // Fixed here, before notifiers run, to the smaller of the host's list and the output count. A
  // list of four with two outputs has its first two buffers written and the others left alone.
  const std::uint32_t host = buffers ? std::min<std::uint32_t>(buffers->count,
                                                                static_cast<std::uint32_t>(outputs))
                                     : 0;
  // A host buffer too small for the block is refused before anything runs, queues kept.
  for (std::uint32_t i = 0; i < host; ++i) {
    const vau_buffer& b = buffers->buffers[i];
    // Dividing the size avoids overflow in frames times four. For 512 frames, 2047 bytes give 511
    // and are refused, while 2048 pass.
    if (b.data && b.byte_size / 4 < frames) return VAU_ERR_TOO_MANY_FRAMES;
  }

  // Done once, so the pulls and the transport query of this block work from the same records even
  // if the host changes them meanwhile.
  refresh_host_records(s);
  const HostRecords& records = s.render_records;
  call_notifiers(s, *flags | VAU_RENDER_PRE, time_stamp, bus, frames, buffers);

  // Inputs and outputs share the channel buffers from index 0, and the sidechain starts after the
  // wider of the two, so writing outputs cannot overwrite it. With one input, two outputs and a
  // sidechain of two, the sidechain uses buffers 2 and 3.
  const std::size_t main = std::max(inputs, outputs);
  const std::size_t side = std::min<std::size_t>(p.sidechain_width(), kMaxChannels - main);
  // The sources get flags of their own, so what they set does not reach the host's flags. They are
  // cleared again before the sidechain pull.
  std::uint32_t pull_flags = 0;
  if (const vau_status st =
          pull(s, records.main_input, 0, 0, inputs, &pull_flags, time_stamp, frames);
      st != VAU_OK) {
    return st;
  }
  pull_flags = 0;
  // A failed sidechain does not fail the block, unlike the main input. Its buffers are cleared
  // because the source may have written part of them before failing.
  if (pull(s, records.sidechain_input, 1, main, side, &pull_flags, time_stamp, frames) !=
      VAU_OK) {
    for (std::size_t i = 0; i < side; ++i) {
      std::memset(s.channel_buffers[main + i], 0, std::size_t(frames) * 4);
    }
  }

  // The plug-in sees main and sidechain channels without a gap, although the buffers may have one:
  // with one input and two outputs, buffers 0, 2 and 3 become inputs 0, 1 and 2.
  for (std::size_t i = 0; i < inputs; ++i) s.block_inputs[i] = s.channel_buffers[i];
  for (std::size_t i = 0; i < side; ++i) s.block_inputs[inputs + i] = s.channel_buffers[main + i];

  const AuTransport transport = transport_record(records, time_stamp);

  // Everything queued must land inside this block: an event past its end would be dropped, and
  // a lost note-off leaves a note hanging.
  const std::uint32_t last = frames == 0 ? 0 : frames - 1;
  // For 512 frames an offset of 700 becomes 511. A block of zero frames uses 0, since subtracting
  // one would wrap to a huge offset and clamp nothing.
  const std::size_t midi_count = s.midi_queue.take(s.midi_block);
  for (std::size_t i = 0; i < midi_count; ++i) {
    s.midi_block[i].offset = std::min(s.midi_block[i].offset, last);
  }
  const std::size_t param_count = s.param_queue.take(s.param_block);
  for (std::size_t i = 0; i < param_count; ++i) {
    s.param_block[i].offset = std::min(s.param_block[i].offset, last);
  }

  if (table->process) {
    table->process(s.context, s.block_inputs.data(), s.channel_buffers.data(),
                      static_cast<std::uint32_t>(inputs + side),
                      static_cast<std::uint32_t>(outputs), frames, s.midi_block.data(),
                      static_cast<std::uint32_t>(midi_count), nullptr, 0, s.param_block.data(),
                      static_cast<std::uint32_t>(param_count), &transport);
  }

  if (records.midi_output.proc) send_midi_output(s, frames, time_stamp);

  for (std::uint32_t i = 0; i < host; ++i) {
    vau_buffer& b = buffers->buffers[i];
    float* own = s.channel_buffers[i];
    // Checked above; the host's own size still bounds the copy, should a notifier change it.
    const std::uint32_t bytes = b.data ? std::min(frames * 4, b.byte_size) : frames * 4;
    // A null pointer asks the component to supply the memory, so the host is lent the channel
    // buffer itself. On a later block it may pass that same pointer back, and then there is
    // nothing to copy.
    if (!b.data) {
      b.data = own;
    } else if (b.data != own) {
      std::memcpy(b.data, own, bytes);
    }
    b.byte_size = bytes;
  }

  call_notifiers(s, *flags | VAU_RENDER_POST, time_stamp, bus, frames, buffers);
  return VAU_OK;
}

// Sets the value at once and, when called on the thread last seen rendering, also queues it with
// its offset for the block. From another thread only the direct set happens. The two unnamed
// arguments are ignored.
vau_status au_v2_set_parameter(void* self, std::uint32_t parameter, std::uint32_t, std::uint32_t,
                               float value, std::uint32_t offset) {
  AuShimInstance& s = self_of(self);
  const AuCallbacks* table = table_of(s);
  if (!table) return VAU_ERR_UNINITIALIZED;
  if (table->param_set_value) table->param_set_value(s.context, parameter, value);
  const std::uint64_t render = s.render_thread.load(std::memory_order_relaxed);
  // Zero means no render thread has been seen yet, so it must not match.
  if (render != 0 && render == current_thread_id()) {
    s.param_queue.push(AuParamEvent{offset, parameter, value});
  }
  return VAU_OK;
}

// The calling thread is recorded as the render thread, so a later au_v2_set_parameter from it is
// queued too. Each event is both set directly and queued; other event types are skipped without an
// error.
vau_status au_v2_schedule_parameters(void* self, const vau_parameter_event* events,
                                     std::uint32_t count) {
  AuShimInstance& s = self_of(self);
  const AuCallbacks* table = table_of(s);
  if (!table) return VAU_ERR_UNINITIALIZED;
  s.render_thread.store(current_thread_id(), std::memory_order_relaxed);
  if (!events) return VAU_OK;
  for (std::uint32_t i = 0; i < count; ++i) {
    const vau_parameter_event& e = events[i];
    float value = 0.0f;
    std::uint32_t offset = 0;
    if (e.type == VAU_PARAM_EVENT_IMMEDIATE) {
      value = e.values.immediate.value;
      offset = e.values.immediate.offset;
    } else if (e.type == VAU_PARAM_EVENT_RAMPED) {
      // A ramp is taken as a jump to its end value at its start.
      value = e.values.ramp.end_value;
      // A ramp may start before this block; a negative offset becomes 0 instead of wrapping to a
      // huge unsigned one.
      offset = static_cast<std::uint32_t>(std::max(e.values.ramp.start_offset, 0));
    } else {
      continue;
    }
    if (table->param_set_value) table->param_set_value(s.context, e.parameter, value);
    s.param_queue.push(AuParamEvent{offset, e.parameter, value});
  }
  return VAU_OK;
}

vau_status au_v2_midi_event(void* self, std::uint32_t status, std::uint32_t data1,
                            std::uint32_t data2, std::uint32_t offset) {
  AuMidiEvent event{};
  event.offset = offset;
  // Only the low eight bits of each argument are kept, so a status of 0x190 is queued as 0x90.
  event.status = static_cast<std::uint8_t>(status);
  event.data1 = static_cast<std::uint8_t>(data1);
  event.data2 = static_cast<std::uint8_t>(data2);
  (void)self_of(self).midi_queue.push(event);
  return VAU_OK;
}

// Passes the message on without its F0 and F7 framing bytes, whether or not the host included
// them: F0 7E 01 F7 arrives as 7E 01, length 2. It goes straight to the plug-in and not through
// the MIDI queue, so it carries no block offset.
vau_status au_v2_sysex(void* self, const std::uint8_t* data, std::uint32_t length) {
  AuShimInstance& s = self_of(self);
  const AuCallbacks* table = table_of(s);
  if (!table || !table->push_sysex_input || !data || length == 0) return VAU_OK;
  const std::uint8_t* begin = data;
  const std::uint8_t* end = data + length;
  if (*begin == 0xF0) ++begin;
  // The emptiness test comes first because a lone F0 has already been consumed, and the last byte
  // would then lie before the start.
  if (begin != end && *(end - 1) == 0xF7) --end;
  if (begin == end) return VAU_OK;
  table->push_sysex_input(s.context, 0, begin, static_cast<std::uint32_t>(end - begin));
  return VAU_OK;
}

}  // namespace varne::au_shim
