#pragma once

namespace dobrix::varne_standalone {

// Whether a JACK server of the name the program joins (JACK_DEFAULT_SERVER, else "default") takes
// connections on its request socket. libjack reports a server that turns a client away, or drops
// it, as it reports no server at all; this tells the two apart. A socket left behind by a server
// that died takes none.
bool jack_server_listening();

}  // namespace dobrix::varne_standalone
