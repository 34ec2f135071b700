// A JACK client for the program's end-to-end test: two audio inputs recorded from activation on,
// and one MIDI output that sends a note-on or a note-off when told.
//
// Usage: dobrix_jack_probe <client name> <recording file>
// Prints "ready <rate>" once active. Commands on stdin, one per line:
//   note  sends 0x90 0x30 0x64 at the start of the next cycle; answers "sent <frame>", the
//         recording frame at which it went out
//   off   the same with the note-off 0x80 0x30 0x00
//   frame answers "frame <n>", the number of frames recorded so far
//   stop  ends the recording, writes it (32-bit floats, interleaved, native order) to the file;
//         answers "saved <frames>"
// End of input closes the client.

#include <jack/jack.h>
#include <jack/midiport.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

namespace {

// Room for a loaded machine's run: the tests wait up to a minute for the program's start and
// window alone, and the recording starts before them.
constexpr std::size_t kSeconds = 120;

struct Probe {
  jack_port_t* in[2] = {nullptr, nullptr};
  jack_port_t* midi_out = nullptr;
  std::vector<float> recording;  // interleaved, allocated before activation
  std::atomic<std::size_t> recorded{0};
  std::atomic<bool> recording_on{true};
  std::atomic<bool> note_pending{false};
  std::atomic<bool> note_is_on{true};  // which message the pending one is
  std::atomic<std::int64_t> note_frame{-1};
};

int process(jack_nframes_t frames, void* user) {
  auto* probe = static_cast<Probe*>(user);
  const std::size_t start = probe->recorded.load(std::memory_order_relaxed);

  void* midi = jack_port_get_buffer(probe->midi_out, frames);
  jack_midi_clear_buffer(midi);
  if (probe->note_pending.load(std::memory_order_acquire)) {
    const jack_midi_data_t note_on[] = {0x90, 0x30, 0x64};
    const jack_midi_data_t note_off[] = {0x80, 0x30, 0x00};
    const bool on = probe->note_is_on.load(std::memory_order_acquire);
    if (jack_midi_event_write(midi, 0, on ? note_on : note_off, 3) == 0) {
      probe->note_frame.store(std::int64_t(start), std::memory_order_release);
      probe->note_pending.store(false, std::memory_order_release);
    }
  }

  if (!probe->recording_on.load(std::memory_order_acquire)) return 0;
  const std::size_t capacity = probe->recording.size() / 2;
  const std::size_t n = std::min<std::size_t>(frames, capacity - start);
  const auto* left = static_cast<const float*>(jack_port_get_buffer(probe->in[0], frames));
  const auto* right = static_cast<const float*>(jack_port_get_buffer(probe->in[1], frames));
  for (std::size_t i = 0; i < n; ++i) {
    probe->recording[2 * (start + i)] = left[i];
    probe->recording[2 * (start + i) + 1] = right[i];
  }
  probe->recorded.store(start + n, std::memory_order_release);
  return 0;
}

template <typename F>
bool within_seconds(double seconds, F&& done) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: dobrix_jack_probe <client name> <recording file>\n";
    return 2;
  }
  const std::string file = argv[2];
  jack_client_t* client = jack_client_open(argv[1], JackNoStartServer, nullptr);
  if (!client) {
    std::cerr << "probe: no JACK server\n";
    return 1;
  }
  static Probe probe;
  const jack_nframes_t rate = jack_get_sample_rate(client);
  probe.recording.assign(std::size_t(rate) * kSeconds * 2, 0.0f);
  probe.in[0] = jack_port_register(client, "in_1", JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
  probe.in[1] = jack_port_register(client, "in_2", JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
  probe.midi_out =
      jack_port_register(client, "midi_out", JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput, 0);
  if (!probe.in[0] || !probe.in[1] || !probe.midi_out ||
      jack_set_process_callback(client, &process, &probe) != 0 || jack_activate(client) != 0) {
    std::cerr << "probe: could not set up the client\n";
    jack_client_close(client);
    return 1;
  }
  std::cout << "ready " << rate << std::endl;

  std::string line;
  while (std::getline(std::cin, line)) {
    if (line == "note" || line == "off") {
      probe.note_frame.store(-1);
      probe.note_is_on.store(line == "note", std::memory_order_release);
      probe.note_pending.store(true, std::memory_order_release);
      if (within_seconds(5, [] { return probe.note_frame.load() >= 0; })) {
        std::cout << "sent " << probe.note_frame.load() << std::endl;
      } else {
        std::cout << "unsent" << std::endl;
      }
    } else if (line == "frame") {
      std::cout << "frame " << probe.recorded.load(std::memory_order_acquire) << std::endl;
    } else if (line == "stop") {
      probe.recording_on.store(false, std::memory_order_release);
      // One cycle may still be writing; the next one sees the flag.
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      const std::size_t frames = probe.recorded.load(std::memory_order_acquire);
      std::FILE* out = std::fopen(file.c_str(), "wb");
      const bool ok =
          out && std::fwrite(probe.recording.data(), sizeof(float) * 2, frames, out) == frames;
      if (out) std::fclose(out);
      std::cout << (ok ? "saved " + std::to_string(frames) : std::string("unsaved")) << std::endl;
    }
  }
  jack_deactivate(client);
  jack_client_close(client);
  return 0;
}
