#include "framework/standalone/exit_process.h"
#include "instrument/plugin/program/program.h"

// Every way out closes the JACK clients, flushes and leaves through _exit: threads that are never
// joined (output worker, device callbacks) may still run while the process ends.
int main(int argc, char** argv) {
  dobrix::varne_standalone::exit_process(dobrix::main(argc, argv));
}
