#include "framework/standalone/jack_clients.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

namespace dobrix::varne_standalone::jack_clients {

namespace {

struct Entry {
  jack_client_t* client = nullptr;
  JackInfoShutdownCallback on_lost = nullptr;
  void* arg = nullptr;
  std::atomic<bool> lost{false};
  bool taken = false;  // closed by libjack; under the book's lock
};

struct Book {
  std::mutex mutex;
  std::vector<std::unique_ptr<Entry>> entries;
};

// Never freed: libjack threads may still report a loss while the process exits.
Book& book() {
  static auto* b = new Book;
  return *b;
}

// On a libjack thread: only flags, then the owner's own callback.
void heard_lost(jack_status_t code, const char* reason, void* arg) {
  auto* entry = static_cast<Entry*>(arg);
  entry->lost.store(true);
  if (entry->on_lost) entry->on_lost(code, reason, entry->arg);
}

std::vector<std::unique_ptr<Entry>>::iterator find_locked(Book& b, jack_client_t* client) {
  return std::find_if(b.entries.begin(), b.entries.end(),
                      [&](const auto& entry) { return entry->client == client; });
}

}  // namespace

jack_client_t* open(const std::string& name, jack_status_t* status,
                    JackInfoShutdownCallback on_lost, void* arg) {
  Book& b = book();
  std::lock_guard lock(b.mutex);
  const bool after_loss = std::any_of(b.entries.begin(), b.entries.end(),
                                      [](const auto& entry) { return entry->lost.load(); });
  // libjack closes and frees them all in the call below.
  if (after_loss) {
    for (const auto& entry : b.entries) entry->taken = true;
  }
  jack_client_t* client = jack_client_open(name.c_str(), JackNoStartServer, status);
  if (!client) return nullptr;
  auto entry = std::make_unique<Entry>();
  entry->client = client;
  entry->on_lost = on_lost;
  entry->arg = arg;
  jack_on_info_shutdown(client, &heard_lost, entry.get());
  b.entries.push_back(std::move(entry));
  return client;
}

void close(jack_client_t* client) {
  if (!client) return;
  Book& b = book();
  std::lock_guard lock(b.mutex);
  const auto at = find_locked(b, client);
  if (at == b.entries.end()) return;
  // Closing waits for the client's threads, and with them for a loss being reported.
  if (!(*at)->taken) jack_client_close(client);
  b.entries.erase(at);
}

bool gone(jack_client_t* client) {
  Book& b = book();
  std::lock_guard lock(b.mutex);
  const auto at = find_locked(b, client);
  return at == b.entries.end() || (*at)->taken || (*at)->lost.load();
}

}  // namespace dobrix::varne_standalone::jack_clients
