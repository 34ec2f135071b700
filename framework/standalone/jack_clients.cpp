#include "framework/standalone/jack_clients.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "framework/standalone/connection_sockets.h"
#include "framework/standalone/libjack_kind.h"
#include "framework/standalone/pipewire_server_socket.h"

namespace dobrix::varne_standalone::jack_clients {

struct Client {
  jack_client_t* jack = nullptr;
  JackInfoShutdownCallback on_lost = nullptr;
  void* arg = nullptr;
  std::atomic<bool> lost{false};
  std::atomic<bool> taken{false};   // closed by libjack
  std::uint64_t losses_before = 0;  // the book's losses when its open began
  // On PipeWire's libjack, the connections to the PipeWire server that its open made: a loss that
  // libjack tells only to an activated client still ends them. What else libjack connects to
  // while it opens (the real-time module's D-Bus connection, on an account that may not raise its
  // own priority) outlives a restart, and is left out.
  std::vector<connection_sockets::Socket> sockets;
};

namespace {

// The book's lock is held only for its own records, never across a libjack call: a stuck server
// holds those calls for as long as it is stuck.
struct Book {
  std::mutex mutex;
  std::condition_variable settled;  // an open, close or use below returned from libjack
  std::vector<std::unique_ptr<Client>> clients;
  int opening = 0;  // jack_client_open calls under way
  int calling = 0;  // jack_client_close calls, and uses, under way
  // Losses heard so far (by any client, on libjack threads), and how many of them an open has
  // already answered by counting the clients of its time as taken.
  std::atomic<std::uint64_t> losses{0};
  std::uint64_t answered = 0;
};

// Never freed: libjack threads may still report a loss while the process exits.
Book& book() {
  static auto* b = new Book;
  return *b;
}

// On a libjack thread: the first report of the client's loss, through either callback, flags it
// and tells the owner; a later one does nothing.
void lost_once(Client* client, jack_status_t code, const char* reason) {
  if (client->lost.exchange(true)) return;
  book().losses.fetch_add(1);
  if (client->on_lost) client->on_lost(code, reason, client->arg);
}

void heard_lost(jack_status_t code, const char* reason, void* arg) {
  lost_once(static_cast<Client*>(arg), code, reason);
}

// PipeWire's libjack before 0.3.71 reports a loss only here (and may report it more than once);
// jack2, and PipeWire's from 0.3.71, call only heard_lost when both are set.
void heard_shutdown(void* arg) {
  lost_once(static_cast<Client*>(arg), jack_status_t(JackFailure | JackServerError), nullptr);
}

// Under the book's lock, before and after libjack opens: a loss no open has answered yet counts
// every client of the book as closed by libjack (a lost client kept open stays taken). PipeWire's
// libjack frees no client on open: each one lives until it is closed, lost or not.
void take_all_after_loss(Book& b) {
  if (libjack_is_pipewire()) return;
  const std::uint64_t losses = b.losses.load();
  if (losses == b.answered) return;
  b.answered = losses;
  for (const auto& client : b.clients) client->taken.store(true);
}

// Under the book's lock, for a client that is not gone: makes `call`, with the lock released and
// counted so that no open begins meanwhile.
void counted_call(Book& b, std::unique_lock<std::mutex>& lock, Client* client,
                  const std::function<void(jack_client_t*)>& call) {
  ++b.calling;
  lock.unlock();
  call(client->jack);
  lock.lock();
  --b.calling;
  b.settled.notify_all();
}

}  // namespace

Client* open(const std::string& name, jack_status_t* status, JackInfoShutdownCallback on_lost,
             void* arg) {
  Book& b = book();
  std::uint64_t losses_before = 0;
  {
    std::unique_lock lock(b.mutex);
    // A close or a use under way must not meet the open that frees its client.
    b.settled.wait(lock, [&] { return b.calling == 0; });
    // After a loss libjack's open closes and frees every client still open, also those whose
    // own loss it has not reported yet (and now never will); the next server's clients live on.
    take_all_after_loss(b);
    ++b.opening;
    losses_before = b.losses.load();
  }
  const bool watch_sockets = libjack_is_pipewire();
  std::vector<connection_sockets::Socket> sockets_before;
  if (watch_sockets) sockets_before = connection_sockets::held();
  jack_client_t* opened = jack_client_open(name.c_str(), JackNoStartServer, status);
  std::unique_ptr<Client> client;
  if (opened) {
    client = std::make_unique<Client>();
    if (watch_sockets) {
      client->sockets = connection_sockets::connected_since(
          sockets_before, connection_sockets::held(), pipewire_server_sockets());
    }
    client->jack = opened;
    client->on_lost = on_lost;
    client->arg = arg;
    client->losses_before = losses_before;
    jack_on_info_shutdown(opened, &heard_lost, client.get());
    jack_on_shutdown(opened, &heard_shutdown, client.get());
  }
  std::lock_guard lock(b.mutex);
  --b.opening;
  b.settled.notify_all();
  // A loss heard while libjack opened may have been one it cleaned up after.
  take_all_after_loss(b);
  if (!client) return nullptr;
  b.clients.push_back(std::move(client));
  return b.clients.back().get();
}

jack_client_t* jack(const Client* client) { return client ? client->jack : nullptr; }

void close(Client* client) {
  if (!client) return;
  Book& b = book();
  std::unique_ptr<Client> owned;
  {
    std::unique_lock lock(b.mutex);
    // An open under way may be the one that frees a lost client: close after it, if at all.
    if (client->lost.load()) b.settled.wait(lock, [&] { return b.opening == 0; });
    const auto at = std::find_if(b.clients.begin(), b.clients.end(),
                                 [&](const auto& c) { return c.get() == client; });
    if (at == b.clients.end()) return;
    owned = std::move(*at);
    b.clients.erase(at);
    if (owned->taken.load()) return;
    ++b.calling;
  }
  // Closing waits for the client's threads, and with them for a loss being reported.
  jack_client_close(owned->jack);
  std::lock_guard lock(b.mutex);
  --b.calling;
  b.settled.notify_all();
}

bool use(Client* client, const std::function<void(jack_client_t*)>& call) {
  if (!client) return false;
  Book& b = book();
  std::unique_lock lock(b.mutex);
  // After a loss it has not heard of, an open under way frees the client.
  b.settled.wait(lock, [&] { return b.opening == 0; });
  if (gone(client)) return false;
  counted_call(b, lock, client, call);
  return true;
}

Use use_now(Client* client, const std::function<void(jack_client_t*)>& call) {
  if (!client) return Use::Gone;
  Book& b = book();
  std::unique_lock lock(b.mutex);
  if (gone(client)) return Use::Gone;
  // A stuck server holds an open for as long as it is stuck: only one that may free the client
  // stops the call.
  if (b.opening > 0 && b.losses.load() != client->losses_before) return Use::Busy;
  counted_call(b, lock, client, call);
  return Use::Called;
}

bool gone(const Client* client) {
  return client->taken.load() || client->lost.load() ||
         connection_sockets::all_ended(client->sockets);
}

}  // namespace dobrix::varne_standalone::jack_clients
