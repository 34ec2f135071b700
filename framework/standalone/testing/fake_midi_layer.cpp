/*
 * Simulates MIDI sources, clients and connections over one mutex-guarded State that they all
 * share. A client lists the ports and connects by position in that listing, which adds a lasting
 * record and an open link; feed finds the links of a source through their records and calls their
 * callbacks. Destroying the connection closes the record and drops the link. Clients and
 * connections share ownership of State, so they may outlive the layer.
 */
#include "framework/standalone/testing/fake_midi_layer.h"

#include <algorithm>
#include <utility>

namespace dobrix::varne_standalone {

struct FakeMidiLayer::State {
  struct Source {
    std::size_t id;
    std::string name;
    bool online;
  };
  struct Link {
    // Index into records, which only ever grows, so it stays valid and tells apart two connections
    // to the same source.
    std::size_t record;
    MidiBytesCallback callback;
  };

  mutable std::mutex mutex;
  std::function<void()> sources_hook;
  std::vector<Source> sources;
  // Ids are never reused, so a source added again under an old name is a new source to existing
  // records.
  std::size_t next_id = 0;
  std::vector<ConnectionRecord> records;
  std::vector<Link> links;  // open connections
  bool fail_clients = false;
  bool fail_connects = false;
  std::size_t clients = 0;
  std::vector<std::thread::id> enumerated_on;
};

namespace {

using State = FakeMidiLayer::State;

// Owning this object is what keeps the link open. Its destructor takes the layer's mutex, so it
// waits for a running feed, and no callback runs once it has returned.
class FakeConnection : public MidiConnection {
 public:
  FakeConnection(std::shared_ptr<State> state, std::size_t record)
      : state_(std::move(state)), record_(record) {}
  ~FakeConnection() override {
    std::lock_guard lock(state_->mutex);
    state_->records[record_].open = false;
    std::erase_if(state_->links, [&](const State::Link& link) { return link.record == record_; });
  }

 private:
  std::shared_ptr<State> state_;
  std::size_t record_;
};

class FakeClient : public MidiClient {
 public:
  explicit FakeClient(std::shared_ptr<State> state) : state_(std::move(state)) {}

  std::vector<std::optional<std::string>> input_ports() override {
    std::lock_guard lock(state_->mutex);
    // Each listing replaces the one before, and connect reads positions against the latest.
    // Offline sources are listed too; an empty name comes out as an unreadable one.
    listing_.clear();
    std::vector<std::optional<std::string>> names;
    for (const State::Source& source : state_->sources) {
      listing_.push_back(source.id);
      names.push_back(source.name.empty() ? std::nullopt : std::optional(source.name));
    }
    return names;
  }

  std::unique_ptr<MidiConnection> connect(std::size_t index, std::string_view in_port,
                                          MidiBytesCallback callback) override {
    std::lock_guard lock(state_->mutex);
    // A client that has not listed its ports has an empty listing, so every index fails.
    if (state_->fail_connects || index >= listing_.size()) return nullptr;
    // Going through the id keeps a stale position from reaching a neighbour. After listing ids 0,
    // 1 and 2 and removing 1, index 2 still connects to id 2 and index 1 gives null.
    auto source = std::find_if(state_->sources.begin(), state_->sources.end(),
                               [&](const State::Source& s) { return s.id == listing_[index]; });
    if (source == state_->sources.end()) return nullptr;
    const std::size_t record = state_->records.size();
    state_->records.push_back({source->id, source->name, std::string(in_port), true});
    state_->links.push_back({record, std::move(callback)});
    return std::make_unique<FakeConnection>(state_, record);
  }

 private:
  std::shared_ptr<State> state_;
  std::vector<std::size_t> listing_;
};

}  // namespace

FakeMidiLayer::FakeMidiLayer() : state_(std::make_shared<State>()) {}

std::size_t FakeMidiLayer::add_source(std::string name, bool online) {
  std::lock_guard lock(state_->mutex);
  const std::size_t id = state_->next_id++;
  state_->sources.push_back({id, std::move(name), online});
  return id;
}

void FakeMidiLayer::remove_source(std::size_t id) {
  std::lock_guard lock(state_->mutex);
  // Records and links stay as they are, so an open connection still receives what is fed under the
  // removed id.
  std::erase_if(state_->sources, [&](const State::Source& s) { return s.id == id; });
}

void FakeMidiLayer::feed(std::size_t id, std::vector<std::uint8_t> bytes) {
  std::lock_guard lock(state_->mutex);
  // The callbacks run with the mutex held, so they must not call the layer or destroy a
  // connection: the mutex is not recursive and the thread would block itself.
  for (const State::Link& link : state_->links) {
    if (state_->records[link.record].source_id == id) link.callback(bytes);
  }
}

void FakeMidiLayer::set_fail_clients(bool fail) {
  std::lock_guard lock(state_->mutex);
  state_->fail_clients = fail;
}

void FakeMidiLayer::set_fail_connects(bool fail) {
  std::lock_guard lock(state_->mutex);
  state_->fail_connects = fail;
}

std::vector<FakeMidiLayer::ConnectionRecord> FakeMidiLayer::connections() const {
  std::lock_guard lock(state_->mutex);
  return state_->records;
}

std::vector<FakeMidiLayer::ConnectionRecord> FakeMidiLayer::open_connections() const {
  // connections() takes the lock itself and returns a copy, which is then filtered without it.
  std::vector<ConnectionRecord> all = connections();
  std::erase_if(all, [](const ConnectionRecord& r) { return !r.open; });
  return all;
}

std::size_t FakeMidiLayer::clients_created() const {
  std::lock_guard lock(state_->mutex);
  return state_->clients;
}

std::size_t FakeMidiLayer::enumerations_on(std::thread::id thread) const {
  std::lock_guard lock(state_->mutex);
  return std::size_t(
      std::count(state_->enumerated_on.begin(), state_->enumerated_on.end(), thread));
}

std::vector<MidiSource> FakeMidiLayer::sources() {
  std::vector<MidiSource> out;
  std::function<void()> hook;
  {
    std::lock_guard lock(state_->mutex);
    state_->enumerated_on.push_back(std::this_thread::get_id());
    // Read before the hook, so changes the hook makes appear only in the next listing.
    for (const State::Source& source : state_->sources) out.push_back({source.name, source.online});
    hook = state_->sources_hook;
  }
  if (hook) hook();
  return out;
}

void FakeMidiLayer::on_sources(std::function<void()> hook) {
  std::lock_guard lock(state_->mutex);
  state_->sources_hook = std::move(hook);
}

std::unique_ptr<MidiClient> FakeMidiLayer::create_client(std::string_view) {
  std::lock_guard lock(state_->mutex);
  // A refused client still counts as an enumeration on this thread, but not in clients_created().
  state_->enumerated_on.push_back(std::this_thread::get_id());
  if (state_->fail_clients) return nullptr;
  ++state_->clients;
  return std::make_unique<FakeClient>(state_);
}

}  // namespace dobrix::varne_standalone
