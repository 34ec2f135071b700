#include "framework/standalone/jack_lister.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <future>
#include <iostream>
#include <memory>
#include <thread>

#include "framework/standalone/closing_at_exit.h"
#include "framework/standalone/rtaudio_layer.h"
#include "framework/standalone/rtmidi_layer.h"
#include "framework/standalone/tests/eventually.h"

namespace dobrix::varne_standalone {
namespace {

// The program's end while the lister opens its client (a stand-in for libjack's open, held until
// the end has begun), and a look after it: neither layer takes the cut-short looks for a server
// that did not answer. The audio layer names the end; the MIDI layer reads the look as no answer
// (not as every JACK source gone) and reports no problem.
TEST(JackLister, ALookCutShortByTheProgramsEndIsNoServerThatDidNotAnswer) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");  // the closing at exit runs once per process
  EXPECT_EXIT(
      {
        std::promise<void> opening;
        std::promise<void> release;
        std::shared_future<void> released = release.get_future().share();
        auto told = std::make_shared<std::atomic<bool>>(false);
        auto lister = std::make_shared<JackLister>(
            "dobrix-test", [&opening, released, told](const char*, jack_status_t* status) {
              if (!told->exchange(true)) opening.set_value();
              released.wait();
              *status = jack_status_t(JackFailure | JackServerError);
              return static_cast<jack_clients::Client*>(nullptr);
            });
        RtAudioLayer audio("dobrix-test", lister);
        RtMidiLayer midi(lister);
        std::thread look([&] { audio.default_output_device(); });
        opening.get_future().wait();
        std::thread closing([] { closing_at_exit::run_all(); });
        // Ended once a look no longer finds the opening under way.
        const bool ended = testing::eventually(
            [&] { return lister->use([](jack_client_t*) {}).reason == "the program is ending"; });
        release.set_value();
        look.join();
        closing.join();
        std::cerr << "ended: " << ended << "\n";
        std::cerr << "audio: " << audio.backend().value_or("-") << " / "
                  << audio.unreachable().value_or("-") << "\n";
        const bool answered = midi.try_sources().has_value();
        std::cerr << "midi: " << (answered ? "answered" : "not answered") << " / "
                  << midi.unreachable().value_or("-") << "\n";
        std::exit(0);
      },
      ::testing::ExitedWithCode(0),
      "ended: 1\n"
      "audio: none \\(the program is ending\\) / the program is ending\n"
      "midi: not answered / -\n$");
}

}  // namespace
}  // namespace dobrix::varne_standalone
