#include <gtest/gtest.h>

#include <cstring>
#include <latch>
#include <string>
#include <thread>
#include <vector>

#include "framework/au/shim/au_component.h"
#include "framework/au/shim/tests/au_fake_component.h"
#include "framework/au/shim/tests/au_shim_harness.h"

namespace varne::au_shim::testing {
namespace {

// Starts from the canonical format at 48 kHz and replaces only the flags, so a refused case
// differs from an accepted one in its channel count or its flags.
vau_stream_format shim_format(std::uint32_t channels, std::uint32_t flags = VAU_FORMAT_FLAGS_CANONICAL) {
  vau_stream_format f = canonical_format(48000.0, channels);
  f.format_flags = flags;
  return f;
}

vau_status set_format(vau_unit unit, std::uint32_t scope, std::uint32_t element,
                      const vau_stream_format& f) {
  return vau_unit_set_property(unit, VAU_PROP_STREAM_FORMAT, scope, element, &f, sizeof f);
}

std::uint32_t element_count(vau_unit unit, std::uint32_t scope) {
  // No test expects 99, so a query that fails and leaves the number alone shows up as a wrong
  // count.
  std::uint32_t n = 99;
  std::uint32_t size = sizeof n;
  vau_unit_get_property(unit, VAU_PROP_ELEMENT_COUNT, scope, 0, &n, &size);
  return n;
}

// A main input that hands back its own buffer of 0.5, or fails.
struct ShimInputSource {
  std::vector<float> samples = std::vector<float>(512, 0.5f);
  vau_status answer = VAU_OK;
  // Not a bus the tests use: it stays 99 until the first pull, which proves that the callback was
  // called with the right element.
  std::uint32_t bus = 99;

  static vau_status render(void* user, std::uint32_t*, const vau_time_stamp*, std::uint32_t bus,
                           std::uint32_t, vau_buffer_list* list) {
    auto* self = static_cast<ShimInputSource*>(user);
    self->bus = bus;
    if (self->answer != VAU_OK) return self->answer;
    // The list is pointed at this source's own samples instead of being filled, so the caller has
    // to read through the pointers it gets back. The frame count is ignored, which limits a pull
    // to the 512 samples held here.
    for (std::uint32_t i = 0; i < list->count; ++i) list->buffers[i].data = self->samples.data();
    return VAU_OK;
  }
};

TEST(AuShim, MainInputAndSidechainElementsFormatsAndPulls) {
  FakeComponent component;
  component.descriptor.main_input_channels = 2;
  component.descriptor.sidechain_channels = 1;
  ShimHarness harness(component);
  vau_unit unit = harness.open();
  ASSERT_NE(unit, nullptr);

  EXPECT_EQ(element_count(unit, VAU_SCOPE_GLOBAL), 1u);
  EXPECT_EQ(element_count(unit, VAU_SCOPE_INPUT), 2u);
  EXPECT_EQ(element_count(unit, VAU_SCOPE_OUTPUT), 1u);
  struct FormatCase {
    const char* what;
    std::uint32_t scope, element;
    vau_stream_format format;
    vau_status expected;
  };
  // The cases run in order on one unit, and each refused format is tried on an element that has an
  // accepted one too, apart from the element and scope that take no format at all.
  const FormatCase formats[] = {
      {"sidechain of 2", VAU_SCOPE_INPUT, 1, shim_format(2), VAU_ERR_FORMAT_NOT_SUPPORTED},
      {"sidechain of 1", VAU_SCOPE_INPUT, 1, shim_format(1), VAU_OK},
      {"main input of 1", VAU_SCOPE_INPUT, 0, shim_format(1), VAU_ERR_FORMAT_NOT_SUPPORTED},
      {"main input of 2", VAU_SCOPE_INPUT, 0, shim_format(2), VAU_OK},
      {"interleaved main input", VAU_SCOPE_INPUT, 0, shim_format(2, 0x9),
       VAU_ERR_FORMAT_NOT_SUPPORTED},
      {"input element 2", VAU_SCOPE_INPUT, 2, shim_format(2), VAU_ERR_INVALID_ELEMENT},
      {"global scope", VAU_SCOPE_GLOBAL, 0, shim_format(2), VAU_ERR_INVALID_SCOPE},
  };
  for (const FormatCase& c : formats) {
    EXPECT_EQ(set_format(unit, c.scope, c.element, c.format), c.expected) << c.what;
  }

  ShimInputSource main;
  ShimInputSource side;
  // An arbitrary error for the sidechain alone. It must not reach the status of Render, whereas
  // the same kind of failure from the main input must.
  side.answer = -50;
  const vau_render_callback main_callback{&ShimInputSource::render, &main};
  const vau_render_callback side_callback{&ShimInputSource::render, &side};
  ASSERT_EQ(vau_unit_set_property(unit, VAU_PROP_SET_RENDER_CALLBACK, VAU_SCOPE_INPUT, 0,
                                  &main_callback, sizeof main_callback),
            VAU_OK);
  ASSERT_EQ(vau_unit_set_property(unit, VAU_PROP_SET_RENDER_CALLBACK, VAU_SCOPE_INPUT, 1,
                                  &side_callback, sizeof side_callback),
            VAU_OK);
  ASSERT_EQ(harness.initialize(unit), VAU_OK);
  HostBuffers out(256);
  ASSERT_EQ(harness.render(unit, 256, out), VAU_OK);
  FakeContext& context = harness.context(unit);
  // Two main channels come first and the one sidechain channel follows, so the sidechain is at
  // index 2.
  ASSERT_EQ(context.input_count, 3u);
  EXPECT_EQ(context.inputs[0], std::vector<float>(256, 0.5f));
  EXPECT_EQ(context.inputs[1], std::vector<float>(256, 0.5f));
  EXPECT_EQ(context.inputs[2], std::vector<float>(256, 0.0f)) << "a failing sidechain gives zeros";
  EXPECT_EQ(main.bus, 0u);
  EXPECT_EQ(side.bus, 1u);

  main.answer = -66;
  EXPECT_EQ(harness.render(unit, 256, out), -66) << "a failing main pull ends Render";
  // Still the one block of the first render: the failed pull ended the call before the fake
  // component was asked to render.
  EXPECT_EQ(context.blocks, 1u);

  // A stepped parameter's value strings: one per step and one more.
  vcf_ref strings = nullptr;
  std::uint32_t size = sizeof strings;
  ASSERT_EQ(vau_unit_get_property(unit, VAU_PROP_PARAMETER_VALUE_STRINGS, VAU_SCOPE_GLOBAL, 2,
                                  &strings, &size),
            VAU_OK);
  // Four strings stand for three steps, v0 to v3. The array belongs to the caller, who releases it
  // below; the strings read from it are not released one by one.
  ASSERT_EQ(vcf_array_count(strings), 4u);
  const char* const expected_strings[] = {"v0", "v1", "v2", "v3"};
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_STREQ(vcf_string_utf8(static_cast<vcf_ref>(vcf_array_at(strings, i))),
                 expected_strings[i]);
  }
  vcf_release(strings);
  EXPECT_EQ(vau_unit_get_property(unit, VAU_PROP_PARAMETER_VALUE_STRINGS, VAU_SCOPE_GLOBAL, 1,
                                  &strings, &size),
            VAU_ERR_INVALID_PROPERTY)
      << "a continuous parameter has none";
}

// The two lists are read side by side, which gives the pairs (2, 2) and (0, 1). Setting a format
// checks the output count alone, so 1 is accepted although the main input has 2 channels;
// Initialize checks the pair and refuses (2, 1). Three channels are in no pair and fail when they
// are set.
TEST(AuShim, LayoutPairsDecideInitialize) {
  FakeComponent component;
  component.descriptor.main_input_channels = 2;
  component.layout_in = {2, 0};
  component.layout_out = {2, 1};
  ShimHarness harness(component);
  vau_unit unit = harness.open();
  ASSERT_NE(unit, nullptr);
  EXPECT_EQ(set_format(unit, VAU_SCOPE_OUTPUT, 0, shim_format(1)), VAU_OK)
      << "1 output channel is in the layout table";
  EXPECT_EQ(vau_unit_initialize(unit), VAU_ERR_FORMAT_NOT_SUPPORTED) << "(2, 1) is not a pair";
  EXPECT_EQ(set_format(unit, VAU_SCOPE_OUTPUT, 0, shim_format(2)), VAU_OK);
  EXPECT_EQ(vau_unit_initialize(unit), VAU_OK);
  EXPECT_EQ(set_format(unit, VAU_SCOPE_OUTPUT, 0, shim_format(3)), VAU_ERR_FORMAT_NOT_SUPPORTED);
}

struct ShimNotifierLog {
  std::vector<std::uint32_t> flags;
  static vau_status record(void* user, std::uint32_t* flags, const vau_time_stamp*, std::uint32_t,
                           std::uint32_t, vau_buffer_list*) {
    static_cast<ShimNotifierLog*>(user)->flags.push_back(*flags);
    return VAU_OK;
  }
  static vau_status other(void*, std::uint32_t*, const vau_time_stamp*, std::uint32_t,
                          std::uint32_t, vau_buffer_list*) {
    return VAU_OK;
  }
};

TEST(AuShim, RegistryBeyond1024AndRenderNotifiers) {
  FakeComponent component;
  ShimHarness harness(component);
  std::vector<vau_unit> units;
  for (int i = 0; i < 1024; ++i) units.push_back(harness.open());
  // Tokens count up from 1 in the order of opening, which leaves 0 free to mean an instance that
  // has no slot.
  EXPECT_EQ(harness.process().registry().token(&harness.context(units[0])), 1u);
  EXPECT_EQ(harness.process().registry().token(&harness.context(units[1023])), 1024u);
  ::testing::internal::CaptureStderr();
  vau_unit extra = harness.open();
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "varne-au: more than 1024 live AU v2 instances; this one's editor won't idle and its "
            "host notifications are dropped\n");
  ASSERT_NE(extra, nullptr);
  FakeContext& extra_context = harness.context(extra);
  EXPECT_EQ(harness.process().registry().token(&extra_context), 0u);
  EXPECT_FALSE(harness.process().registry().alive(&extra_context, 0));
  // An instance without a slot loses its editor idling and host notifications, but it must still
  // make sound: 0.25 is the sample value the fake component writes.
  ASSERT_EQ(harness.initialize(extra), VAU_OK);
  HostBuffers out(64);
  EXPECT_EQ(harness.render(extra, 64, out), VAU_OK);
  EXPECT_EQ(out.channels[0], std::vector<float>(64, 0.25f));

  // A closed instance's slot takes the next open, with a token never used before.
  FakeContext* first = &harness.context(units[0]);
  harness.close(units[0]);
  EXPECT_FALSE(harness.process().registry().alive(first, 1));
  vau_unit again = harness.open();
  // The 1024 slots used up tokens 1 to 1024 and the extra instance took none, so the next one is
  // 1025. A new token for a used slot keeps a late call that carries the old token from being
  // taken for the new instance.
  EXPECT_EQ(harness.process().registry().token(&harness.context(again)), 1025u);

  ShimNotifierLog log;
  EXPECT_EQ(vau_unit_add_render_notify(extra, &ShimNotifierLog::record, &log), VAU_OK);
  // Adding the same procedure and user again succeeds without a second entry. Two entries would
  // leave four flags in the log after one render instead of two.
  EXPECT_EQ(vau_unit_add_render_notify(extra, &ShimNotifierLog::record, &log), VAU_OK);
  EXPECT_EQ(vau_unit_add_render_notify(extra, nullptr, &log), VAU_ERR_INVALID_PARAMETER);
  // The host passes the silence bit in already set. The log compares whole flag words, so the bit
  // has to be gone before the first notifier is called.
  std::uint32_t flags = VAU_RENDER_OUTPUT_IS_SILENCE;
  EXPECT_EQ(harness.render(extra, 64, out, &flags), VAU_OK);
  EXPECT_EQ(log.flags, (std::vector<std::uint32_t>{VAU_RENDER_PRE, VAU_RENDER_POST}))
      << "registered once; the silence bit cleared";
  // The logging notifier already holds one place, and 31 more make 32, the most a unit takes. The
  // different user pointers make these separate entries though the procedure is the same.
  std::vector<int> users(31);
  for (int& user : users) {
    EXPECT_EQ(vau_unit_add_render_notify(extra, &ShimNotifierLog::other, &user), VAU_OK);
  }
  int one_more = 0;
  EXPECT_EQ(vau_unit_add_render_notify(extra, &ShimNotifierLog::other, &one_more),
            VAU_ERR_NO_MEMORY);
  EXPECT_EQ(vau_unit_remove_render_notify(extra, &ShimNotifierLog::record, &log), VAU_OK);
  log.flags.clear();
  EXPECT_EQ(harness.render(extra, 64, out), VAU_OK);
  EXPECT_TRUE(log.flags.empty());
}

// Collects each packet as its time and a copy of its bytes, so that the test can compare them
// after Render has returned. Packets vary in length, so the next one is found with
// vau_midi_packet_next and not by indexing the array.
struct ShimMidiSink {
  std::vector<std::pair<std::uint64_t, std::vector<std::uint8_t>>> packets;
  static vau_status receive(void* user, const vau_time_stamp*, std::uint32_t,
                            const vau_midi_packet_list* list) {
    auto* self = static_cast<ShimMidiSink*>(user);
    const vau_midi_packet* packet = &list->packets[0];
    for (std::uint32_t i = 0; i < list->count; ++i) {
      self->packets.emplace_back(packet->time,
                                 std::vector<std::uint8_t>(packet->data, packet->data + packet->length));
      packet = vau_midi_packet_next(packet);
    }
    return VAU_OK;
  }
};

TEST(AuShim, OutputMidiAndSystemExclusivePackets) {
  FakeComponent component;
  component.descriptor.midi_output = 1;
  ShimHarness harness(component);
  vau_unit unit = harness.open();
  ASSERT_EQ(harness.initialize(unit), VAU_OK);
  ShimMidiSink sink;
  const vau_midi_output_callback callback{&ShimMidiSink::receive, &sink};
  ASSERT_EQ(vau_unit_set_property(unit, VAU_PROP_MIDI_OUTPUT_CALLBACK, VAU_SCOPE_GLOBAL, 0,
                                  &callback, sizeof callback),
            VAU_OK);
  FakeContext& context = harness.context(unit);
  // The four pushes give three packets, because the parameter change has no MIDI form here and is
  // left out. The others keep their order and their offsets 5 and 6.
  context.output.push(Event{PitchBend{8192, 0, 3}, 5, 0});
  context.output.push(Event{ProgramChange{0, 1, 9}, 6, 0});
  context.output.push(Event{ParamChange{1, 0.5}, 7, 0});
  const std::vector<std::uint8_t> message = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  ASSERT_EQ(context.output.push_sysex(700, message), EventList::SysexPush::Ok);
  HostBuffers out(512);
  ASSERT_EQ(harness.render(unit, 512, out), VAU_OK);
  ASSERT_EQ(sink.packets.size(), 3u);
  // Channel 3 gives the status 0xE3. The bend 8192 is 64 * 128 + 0, sent as two 7-bit halves with
  // the low one first: 0x00, then 0x40.
  EXPECT_EQ(sink.packets[0], (std::pair<std::uint64_t, std::vector<std::uint8_t>>{
                                 5, {0xE3, 0x00, 0x40}}));
  EXPECT_EQ(sink.packets[1], (std::pair<std::uint64_t, std::vector<std::uint8_t>>{6, {0xC1, 9}}));
  // Pushed at 700, past the end of a 512-frame block, it is moved to the last frame, 511. The ten
  // bytes were pushed bare; the start byte 0xF0 and the end byte 0xF7 are added on the way out.
  EXPECT_EQ(sink.packets[2].first, 511u) << "held inside the block";
  EXPECT_EQ(sink.packets[2].second,
            (std::vector<std::uint8_t>{0xF0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 0xF7}));
}

TEST(AuShim, RenderWhileResetRunsElsewhereIsSilentAndKeepsTheQueues) {
  FakeComponent component;
  ShimHarness harness(component);
  vau_unit unit = harness.open();
  ASSERT_EQ(harness.initialize(unit), VAU_OK);
  FakeContext& context = harness.context(unit);
  // The first latch tells this thread that the reset is running, and the second keeps it running
  // until the renders below are done. Together they make the overlap certain without any sleeping.
  std::latch entered(1);
  std::latch release(1);
  context.on_reset = [&] {
    entered.count_down();
    release.wait();
  };
  // The hook was set after the first Initialize, so it is this second call that stops inside the
  // reset.
  std::thread other([&] { EXPECT_EQ(vau_unit_initialize(unit), VAU_OK); });
  entered.wait();
  ASSERT_EQ(vau_unit_midi_event(unit, 0x90, 60, 100, 3), VAU_OK);
  // Filled with 1.0 so that zeros afterwards prove Render wrote silence and did not just leave the
  // buffers alone.
  HostBuffers out(128, 2, 1.0f);
  std::uint32_t flags = 0;
  EXPECT_EQ(harness.render(unit, 128, out, &flags), VAU_OK);
  EXPECT_EQ(flags & VAU_RENDER_OUTPUT_IS_SILENCE, std::uint32_t{VAU_RENDER_OUTPUT_IS_SILENCE});
  EXPECT_EQ(out.channels[0], std::vector<float>(128, 0.0f));
  EXPECT_EQ(out.channels[1], std::vector<float>(128, 0.0f));
  EXPECT_EQ(context.blocks, 0u);
  HostBuffers lent(128);
  // A null pointer asks the component to lend its own buffer for that channel. Silence can be
  // written only into memory the host gave, so this call fails where the one above succeeded.
  lent.header.buffers[1].data = nullptr;
  EXPECT_EQ(harness.render(unit, 128, lent), VAU_ERR_UNINITIALIZED)
      << "no buffer of ours can be lent while they are replaced";
  // This has to come before the join, since the other thread waits inside the reset until then.
  release.count_down();
  other.join();
  // The hook refers to the two latches on this stack, so it is taken away once the thread that ran
  // it has ended.
  context.on_reset = nullptr;
  EXPECT_EQ(harness.render(unit, 128, out), VAU_OK);
  // The note was queued during the reset and no silent or failed render took it, so the first real
  // block gets it with its offset unchanged.
  ASSERT_EQ(context.midi.size(), 1u);
  EXPECT_EQ(context.midi[0].status, 0x90);
  EXPECT_EQ(context.midi[0].offset, 3u);
}

TEST(AuShim, OutputBuffersSmallerThanTheBlockAreRefusedBeforeRendering) {
  FakeComponent component;
  ShimHarness harness(component);
  vau_unit unit = harness.open();
  ASSERT_EQ(harness.initialize(unit), VAU_OK);
  FakeContext& context = harness.context(unit);
  // Queued before the refused render, so the later block shows that a refusal does not use up the
  // event.
  ASSERT_EQ(vau_unit_midi_event(unit, 0x90, 60, 100, 3), VAU_OK);

  // The second channel is declared for 256 frames; the block asks for 512.
  HostBuffers out(512, 2, -1.0f);
  // 256 * 4 is 1024 bytes, where 512 frames need 2048. Channel 0 is large enough, yet it must stay
  // at -1.0 too: the sizes are checked before any channel is written.
  out.header.buffers[1].byte_size = 256 * 4;
  EXPECT_EQ(harness.render(unit, 512, out), VAU_ERR_TOO_MANY_FRAMES);
  EXPECT_EQ(context.blocks, 0u) << "nothing rendered";
  EXPECT_EQ(out.channels[0], std::vector<float>(512, -1.0f));
  EXPECT_EQ(out.channels[1], std::vector<float>(512, -1.0f));

  // A buffer the component lends (null) has no size to honour; the queue waited for this block.
  out.header.buffers[1] = vau_buffer{1, 0, nullptr};
  EXPECT_EQ(harness.render(unit, 512, out), VAU_OK);
  EXPECT_EQ(context.blocks, 1u);
  ASSERT_EQ(context.midi.size(), 1u);
  EXPECT_EQ(out.channels[0], std::vector<float>(512, 0.25f));
  // The record came in with size 0 and goes back with the 2048 bytes of the lent buffer.
  EXPECT_EQ(out.header.buffers[1].byte_size, 512u * 4);
}

// A host's beat and tempo procedure that counts its calls.
struct ShimBeatSource {
  int calls = 0;
  static vau_status answer(void* user, double* beat, double* tempo) {
    ++static_cast<ShimBeatSource*>(user)->calls;
    *beat = 2.0;
    *tempo = 90.0;
    return VAU_OK;
  }
};

TEST(AuShim, HostRecordsTooLargeOrCutShortAreNotTaken) {
  FakeComponent component;
  ShimHarness harness(component);
  vau_unit unit = harness.open();
  // Reads the limit back from the unit, to show that a refused value leaves the earlier one in
  // place.
  auto max_frames = [&] {
    std::uint32_t frames = 0;
    std::uint32_t size = sizeof frames;
    vau_unit_get_property(unit, VAU_PROP_MAXIMUM_FRAMES_PER_SLICE, VAU_SCOPE_GLOBAL, 0, &frames,
                          &size);
    return frames;
  };
  struct FramesCase {
    std::uint32_t frames;
    vau_status answer;
    std::uint32_t kept;
  };
  // Initialize sizes its buffers and the runtime by the maximum: 2^32 - 1 frames would ask for
  // gigabytes per channel.
  for (const FramesCase& c : {FramesCase{32768, VAU_OK, 32768},
                              FramesCase{32769, VAU_ERR_INVALID_PROPERTY_VALUE, 32768},
                              FramesCase{0xFFFFFFFFu, VAU_ERR_INVALID_PROPERTY_VALUE, 32768},
                              FramesCase{512, VAU_OK, 512}}) {
    EXPECT_EQ(vau_unit_set_property(unit, VAU_PROP_MAXIMUM_FRAMES_PER_SLICE, VAU_SCOPE_GLOBAL, 0,
                                    &c.frames, sizeof c.frames),
              c.answer)
        << c.frames;
    EXPECT_EQ(max_frames(), c.kept) << c.frames;
  }
  ASSERT_EQ(harness.initialize(unit), VAU_OK);

  // A host callback record is taken a whole field at a time: a procedure that the size cuts
  // short is never called.
  ShimBeatSource source;
  vau_host_callbacks callbacks{};
  callbacks.user = &source;
  callbacks.beat_and_tempo = &ShimBeatSource::answer;
  // With 8-byte pointers, 16 bytes hold user and beat_and_tempo whole, while 12 end in the middle
  // of the second. The short size goes first, so a tempo of 90 cannot be left over from the other
  // round.
  for (const std::uint32_t size : {12u, 16u}) {
    source.calls = 0;
    ASSERT_EQ(vau_unit_set_property(unit, VAU_PROP_HOST_CALLBACKS, VAU_SCOPE_GLOBAL, 0, &callbacks,
                                    size),
              VAU_OK);
    HostBuffers out(64);
    ASSERT_EQ(harness.render(unit, 64, out), VAU_OK);
    const AuTransport& t = harness.context(unit).transport;
    EXPECT_EQ(source.calls, size == 16 ? 1 : 0) << size;
    EXPECT_EQ(t.tempo, size == 16 ? 90.0 : 0.0) << size;
  }
}

}  // namespace
}  // namespace varne::au_shim::testing
