#include "framework/standalone/jack_clients.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

namespace dobrix::varne_standalone::jack_clients {

struct Client {
  jack_client_t* jack = nullptr;
  JackInfoShutdownCallback on_lost = nullptr;
  void* arg = nullptr;
  std::atomic<bool> lost{false};
  bool taken = false;  // closed by libjack; under the book's lock
};

namespace {

struct Book {
  std::mutex mutex;
  std::vector<std::unique_ptr<Client>> clients;
};

// Never freed: libjack threads may still report a loss while the process exits.
Book& book() {
  static auto* b = new Book;
  return *b;
}

// On a libjack thread: only flags, then the owner's own callback.
void heard_lost(jack_status_t code, const char* reason, void* arg) {
  auto* client = static_cast<Client*>(arg);
  client->lost.store(true);
  if (client->on_lost) client->on_lost(code, reason, client->arg);
}

}  // namespace

Client* open(const std::string& name, jack_status_t* status, JackInfoShutdownCallback on_lost,
             void* arg) {
  Book& b = book();
  std::lock_guard lock(b.mutex);
  // A loss not yet followed by an open: libjack closes and frees every client in the call below,
  // and the next server's clients live on (a lost client kept open stays taken).
  const bool after_loss = std::any_of(b.clients.begin(), b.clients.end(), [](const auto& client) {
    return client->lost.load() && !client->taken;
  });
  if (after_loss) {
    for (const auto& client : b.clients) client->taken = true;
  }
  jack_client_t* opened = jack_client_open(name.c_str(), JackNoStartServer, status);
  if (!opened) return nullptr;
  auto client = std::make_unique<Client>();
  client->jack = opened;
  client->on_lost = on_lost;
  client->arg = arg;
  jack_on_info_shutdown(opened, &heard_lost, client.get());
  b.clients.push_back(std::move(client));
  return b.clients.back().get();
}

jack_client_t* jack(const Client* client) { return client ? client->jack : nullptr; }

void close(Client* client) {
  if (!client) return;
  Book& b = book();
  std::lock_guard lock(b.mutex);
  // Closing waits for the client's threads, and with them for a loss being reported.
  if (!client->taken) jack_client_close(client->jack);
  std::erase_if(b.clients, [&](const auto& c) { return c.get() == client; });
}

bool gone(const Client* client) {
  Book& b = book();
  std::lock_guard lock(b.mutex);
  return client->taken || client->lost.load();
}

}  // namespace dobrix::varne_standalone::jack_clients
