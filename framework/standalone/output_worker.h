#pragma once

#include <optional>
#include <string>
#include <vector>

#include "framework/core/bus_layout.h"
#include "framework/standalone/audio_layer.h"
#include "framework/standalone/channel.h"
#include "framework/standalone/output_controller.h"
#include "framework/standalone/output_stream.h"

namespace dobrix::varne_standalone::audio {

// The first open's outcome, sent back to start_audio: none on success, else the reason.
using OutputReport = std::optional<std::string>;

// What the output worker starts from.
struct OutputWorkerSetup {
  std::optional<std::string> device_name;  // none: the default output device
  StreamConfig config;
  SampleFormat format = SampleFormat::F32;  // of the device chosen at start-up, for every device
  double sample_rate = 48000.0;
  LayoutTriple layout;
  bool any_input = false;
  std::vector<varne::BusLayout> layouts;  // the plug-in's, for bus-layout switches
  OutputResources resources;
};

// The output worker's state: the one output stream and the configuration it was built with.
// Every switch drops the old stream before opening the new one, and restores the previous
// setting when the new stream cannot be opened; each failure prints its line on stderr.
class OutputWorker {
 public:
  explicit OutputWorker(OutputWorkerSetup setup);

  // Opens the first stream; none on success, else the reason (the worker then has no stream).
  OutputReport open_first();
  void handle(const OutputCmd& command);

  bool has_stream() const { return stream_ != nullptr; }
  const StreamConfig& config() const { return setup_.config; }

 private:
  std::optional<std::string> current_name() const;
  std::optional<std::string> open(const std::optional<std::string>& name, bool reset);
  std::optional<std::string> reopen(const std::optional<std::string>& name, bool reset);
  void set_device(const std::optional<std::string>& name);
  void set_sample_rate(std::uint32_t rate);
  void set_buffer_size(std::optional<std::uint32_t> frames);
  void set_bus_layout(std::size_t index);
  DevicePtr current_device() const;

  OutputWorkerSetup setup_;
  StreamSlot stream_;
};

// The thread body of "varne-standalone-output": the first open, its report, then one command at
// a time until every sender is gone.
void output_worker(Channel<OutputCmd>::Receiver commands, Channel<OutputReport>::Sender report,
                   OutputWorkerSetup setup);

// The bus layout at `index` of the list, or (0, 0, 0) past its end.
LayoutTriple layout_at_index(const std::vector<varne::BusLayout>& layouts, std::size_t index);

}  // namespace dobrix::varne_standalone::audio
