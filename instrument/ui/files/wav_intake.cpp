/*
 * Measures a WAV's length from its headers, loads the short ones into samples and builds the names
 * offered for them. A load enters at consider_wav, which measures the source first, stops with
 * LongWav when the length is over the limit, and otherwise reads, measures again and hands the
 * bytes to loaded_wav to decode. Failures along this path come back as WavFailed with the slot and
 * oscillator of the request. The one piece of shared state is the test hook, a plain global
 * without a lock.
 */
#include "instrument/ui/files/wav_intake.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <functional>
#include <utility>

#include "framework/utils/unicode_text.h"
#include "instrument/core/lossy_utf8.h"
#include "instrument/core/wav.h"
#include "instrument/ui/files/file_work.h"

namespace dobrix::files {
namespace {

// Closes the descriptor on every way out of the glance.
struct GlanceFd {
  int fd = -1;
  ~GlanceFd() {
    if (fd >= 0) close(fd);
  }
};

// A read may return fewer bytes than asked, so the loop goes on until n bytes are in, and an
// interrupted call is repeated. End of file before that is a failure, and `out` may then be partly
// overwritten.
bool read_exact(int fd, std::uint8_t* out, std::size_t n) {
  while (n > 0) {
    const ssize_t got = read(fd, out, n);
    if (got > 0) {
      out += got;
      n -= std::size_t(got);
    } else if (got == 0 || errno != EINTR) {
      return false;
    }
  }
  return true;
}

// RIFF numbers are little-endian, and building them byte by byte works on any host: 44 AC 00 00
// (hex) gives 0xAC44, or 44100.
std::uint32_t glance_u32(const std::uint8_t* p) {
  return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
         std::uint32_t(p[3]) << 24;
}

std::uint16_t glance_u16(const std::uint8_t* p) { return std::uint16_t(p[0] | p[1] << 8); }

std::function<void()> g_before_read;

struct GlanceFormat {
  std::uint16_t tag = 0;
  std::uint16_t channels = 0;
  std::uint32_t rate = 0;
  std::uint16_t bits = 0;
};

}  // namespace

std::optional<float> glance_wav(const std::filesystem::path& path) {
  GlanceFd file{open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC)};
  if (file.fd < 0) return std::nullopt;
  struct stat info {};
  // The check runs on the open descriptor, so it concerns the very file whose bytes are read
  // below, even if the path is replaced meanwhile.
  if (fstat(file.fd, &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;

  std::array<std::uint8_t, 16> buf{};
  if (!read_exact(file.fd, buf.data(), 12)) return std::nullopt;
  if (std::memcmp(buf.data(), "RIFF", 4) != 0 || std::memcmp(buf.data() + 8, "WAVE", 4) != 0)
    return std::nullopt;

  std::optional<GlanceFormat> format;
  std::optional<std::uint64_t> data_length;
  for (;;) {
    // Running out of headers is a normal end; whether both chunks were seen is decided after the
    // loop.
    if (!read_exact(file.fd, buf.data(), 8)) break;
    const std::uint32_t size = glance_u32(buf.data() + 4);
    const off_t after_header = lseek(file.fd, 0, SEEK_CUR);
    if (after_header < 0) return std::nullopt;
    if (std::memcmp(buf.data(), "fmt ", 4) == 0) {
      if (size >= 16) {
        if (!read_exact(file.fd, buf.data(), 16)) return std::nullopt;
        format = GlanceFormat{glance_u16(buf.data()), glance_u16(buf.data() + 2),
                              glance_u32(buf.data() + 4), glance_u16(buf.data() + 14)};
      }
    } else if (std::memcmp(buf.data(), "data", 4) == 0) {
      const off_t end = lseek(file.fd, 0, SEEK_END);
      if (end < 0) return std::nullopt;
      // The declared size is capped by what the file really holds: with data starting at byte 44
      // of a 1044-byte file, a declared 4294967295 counts as 1000.
      data_length = std::min<std::uint64_t>(size, std::uint64_t(std::max<off_t>(end - after_header, 0)));
    }
    // Chunks are padded to an even length, so one of 5 bytes takes 6. Seeking from after_header
    // also undoes the reads and the seek to the end made above.
    const off_t next = after_header + off_t(size) + off_t(size & 1u);
    const bool sought = lseek(file.fd, next, SEEK_SET) >= 0;
    // Tested before the seek's result, because a failed seek no longer matters once both chunks
    // are known.
    if (format && data_length) break;
    if (!sought) return std::nullopt;
  }

  if (!format || !data_length || format->channels == 0 || format->rate == 0) return std::nullopt;
  std::uint64_t bytes_per_sample = 0;
  if (format->tag == 1 && format->bits == 16) bytes_per_sample = 2;
  if (format->tag == 1 && format->bits == 24) bytes_per_sample = 3;
  if (format->tag == 3 && format->bits == 32) bytes_per_sample = 4;
  if (bytes_per_sample == 0) return std::nullopt;
  // A partial last frame is dropped: 176403 bytes of 16-bit stereo are 176403 / 4 = 44100 frames,
  // one second at 44100 Hz.
  const std::uint64_t frames = *data_length / (bytes_per_sample * format->channels);
  if (frames < 1) return std::nullopt;
  return float(frames) / std::max(float(format->rate), 1.0f);
}

FileOutcome consider_wav(std::size_t slot, std::size_t osc, std::string name, WavSource source) {
  // Stays empty for a null byte pointer too, which ends in WavFailed.
  std::optional<float> seconds;
  if (const auto* path = std::get_if<std::filesystem::path>(&source)) {
    seconds = glance_wav(*path);
  } else if (const WavBytes& bytes = std::get<WavBytes>(source)) {
    if (auto measured = measure_wav(*bytes))
      seconds = float(measured->first) / std::max(measured->second, 1.0f);
  }
  if (!seconds) return {FileOutcome::WavFailed{slot, osc}};
  if (*seconds > LONG_WAV_SECONDS)
    return {FileOutcome::LongWav{std::move(name), std::move(source), slot, osc, *seconds}};
  if (const std::function<void()>& hook = g_before_read) hook();
  const std::optional<varne::FileIdentity> identity = source_identity(source);
  std::optional<std::vector<std::uint8_t>> bytes = read_source(source);
  if (!bytes) return {FileOutcome::WavFailed{slot, osc}};
  // The file may have been replaced since its glance: the bytes read decide whether to ask.
  if (auto measured = measure_wav(*bytes)) {
    const float read_seconds = float(measured->first) / std::max(measured->second, 1.0f);
    if (read_seconds > LONG_WAV_SECONDS)
      return {FileOutcome::LongWav{std::move(name), std::move(source), slot, osc, read_seconds}};
  }
  // Bytes that could not be measured also get here and are left for decode_wav to judge. A source
  // in memory leaves the path empty.
  std::optional<std::filesystem::path> path;
  if (const auto* p = std::get_if<std::filesystem::path>(&source)) path = *p;
  return loaded_wav(slot, osc, std::move(name), path, *bytes, identity);
}

FileOutcome loaded_wav(std::size_t slot, std::size_t osc, std::string name,
                       const std::optional<std::filesystem::path>& path,
                       std::span<const std::uint8_t> bytes,
                       std::optional<varne::FileIdentity> identity) {
  std::shared_ptr<const Sample> sample = decode_wav(
      bytes, std::move(name), path ? lossy_utf8(path->native()) : std::string(), identity);
  if (!sample) return {FileOutcome::WavFailed{slot, osc}};
  return {FileOutcome::WavLoaded{std::move(sample), slot, osc}};
}

void install_wav(Patch& kit, std::size_t slot, std::size_t osc,
                 std::shared_ptr<const Sample> sample) {
  Osc& target = kit.sounds[slot].osc[osc];
  target.wave = Wave::Wav;
  target.sample = std::move(sample);
}

std::string wav_hint(std::string_view name, const std::filesystem::path& path) {
  std::string last = path.filename().string();
  if (!varne::is_valid_utf8(last)) last.clear();
  std::string text(name);
  if (text.empty() || text == "wave") text = last.empty() ? "wave.wav" : last;
  std::string trimmed(varne::trim_white_space(text));
  // With the name "wave" and a file Kick.WAV the result is "Kick.WAV", as the ending is compared
  // in lower case; the name " snare " gives "snare.wav".
  if (!trimmed.empty() && varne::ascii_lower(trimmed).ends_with(".wav")) return trimmed;
  return trimmed + ".wav";
}

void set_wav_read_hook_for_tests(std::function<void()> hook) { g_before_read = std::move(hook); }

std::string chosen_wav_name(const std::filesystem::path& path) {
  std::string name = path.filename().string();
  if (name.empty() || !varne::is_valid_utf8(name)) return "wave.wav";
  return name;
}

}  // namespace dobrix::files
