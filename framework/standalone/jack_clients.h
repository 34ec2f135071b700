#pragma once

#include <jack/jack.h>

#include <functional>
#include <string>

namespace dobrix::varne_standalone::jack_clients {

// Every libjack client of the program is opened and closed here. Once a server has gone away,
// jack2's libjack, at its next jack_client_open in the process, closes and frees every client
// still open, as it cannot tell whose they were; closing one of them again, or unregistering its
// port, then crashes; a client whose loss libjack had not reported by then never hears of it.
// The book notes each client's loss, once, through whichever of jack_on_info_shutdown and
// jack_on_shutdown libjack calls (PipeWire's before 0.3.71 calls only the latter). On jack2 the
// first open after a loss counts every client open at that time as closed by libjack: close()
// then only forgets it. PipeWire's libjack frees nothing on open and keeps a lost client, with
// its threads and files, until it is closed: there close() closes it. It also tells a loss only
// to an activated client, but closes the lost connection's socket: there a client whose open's
// connection to the PipeWire server has ended counts as lost too, so that one never activated
// hears it as well. Only that connection counts: what else libjack connects to while it opens,
// such as the D-Bus connection through which its real-time module asks RTKit for priority on an
// account that may not raise its own, lives on across a restart. gone() tells the owner that its
// client is dead. A freed client's address can come back for a new client, so a client is named
// by its handle here, never by its address. Thread-safe; no lock is held across a libjack call,
// which a stuck server can hold for as long as it is stuck.

// One client of the book; its owner keeps the handle until close().
struct Client;

// Opens a client as libjack does with JackNoStartServer. `on_lost`, when given, hears of the
// server going away, on a libjack thread: it may only set flags or post. Null on failure.
Client* open(const std::string& name, jack_status_t* status,
             JackInfoShutdownCallback on_lost = nullptr, void* arg = nullptr);

// The libjack client, for libjack calls while it is not gone().
jack_client_t* jack(const Client* client);

// Calls `call` with the libjack client unless it is gone(), after any open under way (which may
// free it) and before any later one; answers whether it called. A client kept while other clients
// open and close makes its libjack calls here. Outside any libjack callback.
bool use(Client* client, const std::function<void(jack_client_t*)>& call);

// How use_now() went.
enum class Use { Called, Gone, Busy };

// As use(), for a call that only reads libjack's shared memory, but never waits: with an open
// under way it calls unless a loss has been heard since `client` opened, and then answers Busy.
// libjack's open frees the clients only once one of them has heard its server go away.
Use use_now(Client* client, const std::function<void(jack_client_t*)>& call);

// Closes a client from open(), unless libjack did already, and ends the handle. Outside any
// libjack callback; null does nothing.
void close(Client* client);

// Whether the client's server went away (told by libjack, or on PipeWire's libjack seen in its
// connection's end) or libjack closed the client: then nothing but close() may be called on it.
// Never waits.
bool gone(const Client* client);

}  // namespace dobrix::varne_standalone::jack_clients
