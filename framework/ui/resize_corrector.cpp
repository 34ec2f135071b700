/*
 * Wraps fit_size with one bit of memory, so a run of misfitting sizes yields a single request.
 */
#include "framework/ui/resize_corrector.h"

namespace varne {

ResizeCorrector::Fit ResizeCorrector::fit(std::uint32_t width, std::uint32_t height,
                                          std::uint32_t min_width, std::uint32_t min_height,
                                          std::uint32_t max_width, std::uint32_t max_height,
                                          std::optional<Aspect> aspect) {
  Fit result{fit_size(width, height, min_width, min_height, max_width, max_height, aspect), {}};
  if (result.size == std::pair{width, height}) {
    corrected_ = false;
    return result;
  }
  // Later misfits in a run still return their fitted size, but leave ask_host empty.
  if (!corrected_) result.ask_host = result.size;
  corrected_ = true;
  return result;
}

}  // namespace varne
