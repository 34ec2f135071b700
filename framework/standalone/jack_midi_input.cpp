#include "framework/standalone/jack_midi_input.h"

#include <jack/jack.h>
#include <jack/midiport.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <span>
#include <thread>
#include <utility>
#include <vector>

#include "framework/standalone/jack_clients.h"
#include "framework/standalone/jack_port_peers.h"
#include "framework/standalone/uncancelled.h"

namespace dobrix::varne_standalone {

struct JackMidiInput::Shared {
  // The plug-in's MIDI input ports are numbered by one byte.
  static constexpr std::size_t kMostPorts = 256;

  // Where one of our input ports delivers, whichever client registered it.
  struct Delivery {
    std::string name;  // the port's own name
    // The callback of one of the port's connections, or none; replaced only while no process
    // thread reads it (`reading`), so that the connection that owns it may go.
    std::atomic<const MidiBytesCallback*> callback{nullptr};
    std::atomic<int> reading{0};
    std::vector<const MidiBytesCallback*> connected;  // every connection's, under `mutex`
  };

  // What one connection knows of its place in the graph. It counts only once libjack has told
  // of it (a disconnection told before it belongs to an earlier port of that record), and it is
  // gone once libjack tells that it went: the source left, or someone disconnected it.
  struct Link {
    Link(jack_port_t* from, std::size_t to) : source(from), port(to) {}
    jack_port_t* const source;
    const std::size_t port;  // which of the session's ports
    std::atomic<bool> confirmed{false};
    std::atomic<bool> gone{false};
  };

  // One opened client and the ports it registered.
  struct Session {
    struct Port {
      jack_port_t* port = nullptr;
      Delivery* delivery = nullptr;
      std::string full_name;
      JackPortPeers peers;
      bool in_sysex = false;  // process thread only
    };

    jack_clients::Client* booked = nullptr;
    // Whether a port is read only once its peers allow (JackPortPeers::needed); set before the
    // client is active.
    bool guarded = true;
    // For libjack's callbacks, which may use it directly; set before the client is active, on
    // another thread than theirs.
    std::atomic<jack_client_t*> client{nullptr};
    std::uint64_t generation = 0;
    std::array<Port, kMostPorts> ports;
    std::atomic<std::size_t> registered{0};  // ports[0, registered) are set
    std::atomic<bool> lost{false};
    // Held briefly by whoever changes the ports' peers or the links, never across a libjack call:
    // libjack's notification thread takes it too.
    std::mutex peers_mutex;
    std::vector<std::shared_ptr<Link>> links;

    // Process cycles in which a port was not read.
    std::uint64_t skipped() const {
      std::uint64_t sum = 0;
      const std::size_t count = registered.load(std::memory_order_acquire);
      for (std::size_t p = 0; p < count; ++p) sum += ports[p].peers.refused();
      return sum;
    }
  };

  // Held across the libjack calls of connecting, disconnecting and closing, never by a callback.
  std::mutex mutex;
  std::vector<std::unique_ptr<Delivery>> deliveries;
  std::uint64_t generations = 0;
  bool ended = false;
  // Held only to replace the session, or to look whether a connection's session lives on.
  std::mutex session_mutex;
  std::unique_ptr<Session> session;
  std::uint64_t skipped_before = 0;  // by the sessions closed, under session_mutex
};

namespace {

using Shared = JackMidiInput::Shared;
using Delivery = Shared::Delivery;
using Session = Shared::Session;
using Link = Shared::Link;
constexpr std::size_t kMostPorts = Shared::kMostPorts;

// What RtMidi's input passed on by default: system exclusive messages, however many events they
// span, and timing clock, time code and active sensing messages are left out. Sources merged on
// one port can interleave: a message with a status byte (other than a real-time one) ends an
// unfinished system exclusive message, as on a MIDI cable.
bool passes_on(std::span<const std::uint8_t> bytes, bool& in_sysex) {
  const std::uint8_t status = bytes.front();
  if (status == 0xF0) {
    in_sysex = bytes.back() != 0xF7;
    return false;
  }
  if (status < 0x80 || status == 0xF7) {
    if (!in_sysex) return true;
    in_sysex = bytes.back() != 0xF7;
    return false;
  }
  if (status < 0xF8) in_sysex = false;
  return status != 0xF1 && status != 0xF8 && status != 0xFE;
}

void receive(Session& session, jack_nframes_t frames) {
  if (session.lost.load(std::memory_order_relaxed)) return;
  const std::size_t count = session.registered.load(std::memory_order_acquire);
  for (std::size_t p = 0; p < count; ++p) {
    Session::Port& port = session.ports[p];
    // A cycle whose graph may still lead the port into a stale connection is let go.
    if (session.guarded && !port.peers.readable(port.port, port.full_name.c_str())) continue;
    void* buffer = jack_port_get_buffer(port.port, frames);
    const std::uint32_t events = jack_midi_get_event_count(buffer);
    if (events == 0) continue;
    Delivery& delivery = *port.delivery;
    delivery.reading.fetch_add(1);
    const MidiBytesCallback* callback = delivery.callback.load();
    for (std::uint32_t i = 0; i < events; ++i) {
      jack_midi_event_t event;
      if (jack_midi_event_get(&event, buffer, i) != 0 || event.size == 0) continue;
      const std::span<const std::uint8_t> bytes(event.buffer, event.size);
      if (passes_on(bytes, port.in_sysex) && callback) (*callback)(bytes);
    }
    delivery.reading.fetch_sub(1);
  }
}

int on_receive(jack_nframes_t frames, void* arg) {
  // Closing the client cancels this thread, even in the middle of a delivery.
  uncancelled([&] { receive(*static_cast<Session*>(arg), frames); });
  return 0;
}

// On a libjack thread: only mark the loss; the next connect closes the client.
void on_session_lost(jack_status_t, const char*, void* arg) {
  static_cast<Session*>(arg)->lost.store(true, std::memory_order_relaxed);
}

// On libjack's notification thread: a connection to one of our ports came or went, made by us or
// anyone. The port's peers follow, and so does the link of a connection of ours.
void on_port_connect(jack_port_id_t a, jack_port_id_t b, int connect, void* arg) {
  Session& session = *static_cast<Session*>(arg);
  jack_client_t* client = session.client.load();
  jack_port_t* first = jack_port_by_id(client, a);
  jack_port_t* second = jack_port_by_id(client, b);
  const std::size_t count = session.registered.load(std::memory_order_acquire);
  for (std::size_t p = 0; p < count; ++p) {
    Session::Port& port = session.ports[p];
    jack_port_t* other = port.port == first ? second : port.port == second ? first : nullptr;
    if (!other) continue;
    std::lock_guard lock(session.peers_mutex);
    if (connect) {
      port.peers.add(other);
    } else {
      port.peers.depart(other);
    }
    for (const auto& link : session.links) {
      if (link->port != p || link->source != other) continue;
      if (connect) {
        link->confirmed.store(true);
      } else if (link->confirmed.load()) {
        link->gone.store(true);
      }
    }
  }
}

// Registers the delivery's port on the session's client, which may be active.
bool register_port(jack_client_t* client, Session& session, Delivery& delivery) {
  const std::size_t next = session.registered.load(std::memory_order_relaxed);
  if (next >= kMostPorts) return false;
  jack_port_t* port =
      jack_port_register(client, delivery.name.c_str(), JACK_DEFAULT_MIDI_TYPE, JackPortIsInput, 0);
  if (!port) return false;
  session.ports[next].port = port;
  session.ports[next].delivery = &delivery;
  session.ports[next].full_name = jack_port_name(port);
  session.registered.store(next + 1, std::memory_order_release);
  return true;
}

// Under Shared::mutex: closes the session's client, which libjack may have freed already.
void close_session(Shared& s) {
  std::unique_ptr<Session> session;
  {
    std::lock_guard lock(s.session_mutex);
    session = std::move(s.session);
  }
  if (!session) return;
  jack_clients::close(session->booked);
  std::lock_guard lock(s.session_mutex);
  s.skipped_before += session->skipped();
}

// Under Shared::mutex: the live session, opened with every port known so far when there is none
// or its server went away.
Session* live_session(Shared& s, const std::string& client_name) {
  if (s.session && !jack_clients::gone(s.session->booked)) return s.session.get();
  close_session(s);
  auto session = std::make_unique<Session>();
  session->generation = ++s.generations;
  session->guarded = JackPortPeers::needed();
  session->booked = jack_clients::open(client_name, nullptr, &on_session_lost, session.get());
  if (!session->booked) return nullptr;
  bool active = false;
  jack_clients::use(session->booked, [&](jack_client_t* client) {
    session->client.store(client);
    for (const auto& delivery : s.deliveries) {
      if (!register_port(client, *session, *delivery)) return;
    }
    jack_set_process_callback(client, &on_receive, session.get());
    jack_set_port_connect_callback(client, &on_port_connect, session.get());
    active = jack_activate(client) == 0;
  });
  if (!active) {
    jack_clients::close(session->booked);
    return nullptr;
  }
  std::lock_guard lock(s.session_mutex);
  s.session = std::move(session);
  return s.session.get();
}

// Under Shared::mutex: the port named `name` of the live session, registered when it has none.
Session::Port* port_named(Shared& s, Session& session, const std::string& name) {
  const auto known = std::find_if(s.deliveries.begin(), s.deliveries.end(),
                                  [&](const auto& delivery) { return delivery->name == name; });
  Delivery* delivery = known != s.deliveries.end() ? known->get() : nullptr;
  if (!delivery) {
    if (s.deliveries.size() >= kMostPorts) return nullptr;
    s.deliveries.push_back(std::make_unique<Delivery>());
    delivery = s.deliveries.back().get();
    delivery->name = name;
  }
  const std::size_t count = session.registered.load(std::memory_order_relaxed);
  for (std::size_t p = 0; p < count; ++p) {
    if (session.ports[p].delivery == delivery) return &session.ports[p];
  }
  bool registered = false;
  jack_clients::use(session.booked, [&](jack_client_t* client) {
    registered = register_port(client, session, *delivery);
  });
  return registered ? &session.ports[count] : nullptr;
}

// Under Shared::mutex: the index of one of the session's ports.
std::size_t index_of(const Session& session, const Session::Port& port) {
  return std::size_t(&port - session.ports.data());
}

// Under Shared::mutex: the port's messages reach `callback` when no other connection's do.
void publish(Delivery& delivery, const MidiBytesCallback* callback) {
  delivery.connected.push_back(callback);
  if (!delivery.callback.load()) delivery.callback.store(callback);
}

// Under Shared::mutex: `callback` is not called again, and no call is under way, when it returns.
void unpublish(Delivery& delivery, const MidiBytesCallback* callback) {
  std::erase(delivery.connected, callback);
  if (delivery.callback.load() != callback) return;
  delivery.callback.store(delivery.connected.empty() ? nullptr : delivery.connected.front());
  // A delivery is a few queue pushes: waiting for it is short.
  while (delivery.reading.load() != 0) std::this_thread::sleep_for(std::chrono::microseconds(100));
}

// One source connected to one of our ports. Dropping it disconnects the source while the session
// it was made on lives, and never touches a lost one.
class Connection : public MidiConnection {
 public:
  Connection(std::shared_ptr<Shared> shared, std::uint64_t generation, Delivery& delivery,
             std::string source, std::string port, MidiBytesCallback callback)
      : callback_(std::move(callback)),
        shared_(std::move(shared)),
        generation_(generation),
        delivery_(delivery),
        source_(std::move(source)),
        port_(std::move(port)) {}

  ~Connection() override {
    if (!link_) return;
    Shared& s = *shared_;
    std::lock_guard lock(s.mutex);
    if (s.session && s.session->generation == generation_) {
      Session& session = *s.session;
      // A connection that went is not asked to go again: the source's name may be a new port's.
      if (!link_->gone.load()) {
        jack_clients::use(session.booked, [&](jack_client_t* client) {
          jack_disconnect(client, source_.c_str(), port_.c_str());
        });
      }
      std::lock_guard peers(session.peers_mutex);
      std::erase(session.links, link_);
    }
    unpublish(delivery_, &callback_);
  }

  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  bool lost() const override {
    Shared& s = *shared_;
    std::lock_guard lock(s.session_mutex);
    return !s.session || s.session->generation != generation_ ||
           jack_clients::gone(s.session->booked) || (link_ && link_->gone.load());
  }

  // Under Shared::mutex: published, then connected; false (and not published) on failure. The
  // source joins the port's peers before the graph can show the connection.
  bool link(Session& session, Session::Port& port) {
    publish(delivery_, &callback_);
    std::shared_ptr<Link> link;
    int result = -1;
    jack_clients::use(session.booked, [&](jack_client_t* client) {
      jack_port_t* source = jack_port_by_name(client, source_.c_str());
      if (!source) return;
      link = std::make_shared<Link>(source, index_of(session, port));
      {
        std::lock_guard lock(session.peers_mutex);
        port.peers.add(source);
        session.links.push_back(link);
      }
      result = jack_connect(client, source_.c_str(), port_.c_str());
    });
    // Already connected (a connection left by an earlier one): libjack will not tell of it.
    if (result == EEXIST) link->confirmed.store(true);
    if (result != 0 && result != EEXIST) {
      if (link) {
        std::lock_guard lock(session.peers_mutex);
        port.peers.depart(link->source);
        std::erase(session.links, link);
      }
      unpublish(delivery_, &callback_);
      return false;
    }
    link_ = std::move(link);
    return true;
  }

 private:
  const MidiBytesCallback callback_;
  std::shared_ptr<Shared> shared_;
  std::uint64_t generation_;
  Delivery& delivery_;
  std::string source_;
  std::string port_;            // ours, in full
  std::shared_ptr<Link> link_;  // none until linked
};

// Closes the client and lets no connect open another.
void end_input(Shared& s) {
  std::lock_guard lock(s.mutex);
  s.ended = true;
  close_session(s);
}

}  // namespace

JackMidiInput::JackMidiInput() : shared_(std::make_shared<Shared>()) {
  closing_ = closing_at_exit::add([shared = shared_] { end_input(*shared); });
}

JackMidiInput::~JackMidiInput() { end_input(*shared_); }

std::uint64_t JackMidiInput::skipped_cycles() const {
  Shared& s = *shared_;
  std::lock_guard lock(s.session_mutex);
  return s.skipped_before + (s.session ? s.session->skipped() : 0);
}

std::unique_ptr<MidiConnection> JackMidiInput::connect(const std::string& client_name,
                                                       const std::string& source,
                                                       const std::string& in_port,
                                                       MidiBytesCallback callback) {
  Shared& s = *shared_;
  std::lock_guard lock(s.mutex);
  if (s.ended) return nullptr;
  Session* session = live_session(s, client_name);
  if (!session) return nullptr;
  Session::Port* port = port_named(s, *session, in_port);
  if (!port) return nullptr;
  auto connection = std::make_unique<Connection>(shared_, session->generation, *port->delivery,
                                                 source, port->full_name, std::move(callback));
  if (!connection->link(*session, *port)) return nullptr;
  return connection;
}

}  // namespace dobrix::varne_standalone
