// Two JACK clients for the tests that need a busy server's worst moment: a slow client that holds
// one process cycle while another client swaps an output port for an input port. libjack frees a
// released port's record at once, while the graph drops its connections only at the next switch;
// the server switches only once the cycle's graph has finished, so while the slow client holds
// it, a port registered takes the freed record under its old connections.
//
// Usage: dobrix_jack_swapper <client prefix>
// Opens "<prefix>-a" and "<prefix>-b", each with one MIDI output "out", and prints "ready" once
// both are active. Commands on stdin, one per line:
//   note     a sends the note-on 0x90 0x30 0x64 at the start of its next cycle; answers "sent"
//   swap     a holds its next process cycle for 0.3 s; while it holds, b unregisters "out" and at
//            once registers the MIDI input "in"; answers once the hold is over: "swapped" when
//            both were done within the hold, "late" when the hold ended first (a loaded machine)
//   plain-swap  the same swap without the hold: an ordinary client's port churn
//   restore  b unregisters "in" and registers "out" again; answers "restored"
// A command that fails answers "failed <command>". End of input closes both clients.
//
// b clears its output's buffer each cycle, as a source must for libjack to merge it with others,
// and never reads its input: reading it would follow the stale connection itself.

#include <jack/jack.h>
#include <jack/midiport.h>

#include <atomic>
#include <chrono>
#include <iostream>
#include <string>
#include <thread>

namespace {

using namespace std::chrono_literals;

struct Slow {
  jack_port_t* out = nullptr;
  std::atomic<bool> note_pending{false};
  std::atomic<bool> hold_pending{false};
  std::atomic<bool> holding{false};
};

// b's output, while it has one; the command thread takes it away before unregistering it and
// waits for a cycle under way to let go of it.
struct Swapping {
  std::atomic<jack_port_t*> out{nullptr};
  std::atomic<bool> busy{false};
};

int process_swapping(jack_nframes_t frames, void* user) {
  auto* swapping = static_cast<Swapping*>(user);
  swapping->busy.store(true);
  if (jack_port_t* out = swapping->out.load()) {
    jack_midi_clear_buffer(jack_port_get_buffer(out, frames));
  }
  swapping->busy.store(false);
  return 0;
}

int process(jack_nframes_t frames, void* user) {
  auto* slow = static_cast<Slow*>(user);
  void* midi = jack_port_get_buffer(slow->out, frames);
  jack_midi_clear_buffer(midi);
  if (slow->note_pending.load(std::memory_order_acquire)) {
    const jack_midi_data_t note_on[] = {0x90, 0x30, 0x64};
    if (jack_midi_event_write(midi, 0, note_on, sizeof note_on) == 0) {
      slow->note_pending.store(false, std::memory_order_release);
    }
  }
  if (slow->hold_pending.exchange(false)) {
    slow->holding.store(true);
    std::this_thread::sleep_for(300ms);
    slow->holding.store(false);
  }
  return 0;
}

template <typename F>
bool within(std::chrono::milliseconds limit, F&& done) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(1ms);
  }
  return true;
}

jack_port_t* midi_port(jack_client_t* client, const char* name, unsigned long flags) {
  return jack_port_register(client, name, JACK_DEFAULT_MIDI_TYPE, flags, 0);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: dobrix_jack_swapper <client prefix>\n";
    return 2;
  }
  const std::string prefix = argv[1];
  jack_client_t* a = jack_client_open((prefix + "-a").c_str(), JackNoStartServer, nullptr);
  jack_client_t* b = jack_client_open((prefix + "-b").c_str(), JackNoStartServer, nullptr);
  if (!a || !b) {
    std::cerr << "swapper: no JACK server\n";
    return 1;
  }
  static Slow slow;
  static Swapping swapping;
  slow.out = midi_port(a, "out", JackPortIsOutput);
  jack_port_t* b_port = midi_port(b, "out", JackPortIsOutput);
  swapping.out.store(b_port);
  bool b_is_output = true;
  if (!slow.out || !b_port || jack_set_process_callback(a, &process, &slow) != 0 ||
      jack_set_process_callback(b, &process_swapping, &swapping) != 0 || jack_activate(a) != 0 ||
      jack_activate(b) != 0) {
    std::cerr << "swapper: could not set up the clients\n";
    jack_client_close(a);
    jack_client_close(b);
    return 1;
  }
  std::cout << "ready" << std::endl;

  std::string line;
  while (std::getline(std::cin, line)) {
    bool ok = false;
    if (line == "note") {
      slow.note_pending.store(true, std::memory_order_release);
      ok = within(5000ms, [] { return !slow.note_pending.load(std::memory_order_acquire); });
      if (ok) std::cout << "sent" << std::endl;
    } else if ((line == "swap" || line == "plain-swap") && b_is_output) {
      const bool held = line == "swap";
      if (held) slow.hold_pending.store(true);
      if (!held || within(5000ms, [] { return slow.holding.load(); })) {
        // The old port is never touched again once unregistered.
        swapping.out.store(nullptr);
        while (swapping.busy.load()) std::this_thread::yield();
        jack_port_unregister(b, b_port);
        b_port = midi_port(b, "in", JackPortIsInput);
        b_is_output = false;
        const bool in_hold = !held || slow.holding.load();
        ok = b_port && (!held || within(5000ms, [] { return !slow.holding.load(); }));
        if (ok) std::cout << (in_hold ? "swapped" : "late") << std::endl;
      }
    } else if (line == "restore" && !b_is_output) {
      if (b_port) jack_port_unregister(b, b_port);
      b_port = midi_port(b, "out", JackPortIsOutput);
      swapping.out.store(b_port);
      b_is_output = true;
      ok = b_port != nullptr;
      if (ok) std::cout << "restored" << std::endl;
    }
    if (!ok) std::cout << "failed " << line << std::endl;
  }
  jack_deactivate(a);
  jack_deactivate(b);
  jack_client_close(a);
  jack_client_close(b);
  return 0;
}
