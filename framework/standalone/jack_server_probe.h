#pragma once

#include <string>

namespace dobrix::varne_standalone {

// The name of the JACK server the program joins: JACK_DEFAULT_SERVER, else "default".
std::string jack_server_name();

// Whether a JACK server of the name the program joins (jack_server_name) takes
// connections on its request socket. libjack reports a server that turns a client away, or drops
// it, as it reports no server at all; this tells the two apart. A socket left behind by a server
// that died takes none.
bool jack_server_listening();

}  // namespace dobrix::varne_standalone
