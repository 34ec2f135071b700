#pragma once

// The oscillator's "sample" value in kit and sound documents: null, the path of the sample's
// file, or the legacy object that could also carry the frames.

#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "instrument/core/json_doc.h"
#include "instrument/core/sample.h"

namespace dobrix {

struct SampleJson {
  // Every key may be missing in the document.
  struct Legacy {
    std::string name;
    std::string path;
    float rate = 0;
    std::vector<float> frames;
  };

  std::variant<std::string, Legacy> form;  // the path form, or the legacy object
};

// The name a sample takes from its path: the path's file name, or "wave" when it has none.
std::string derived_sample_name(std::string_view path);

// No sample (null) or a new one; false when the value has any other shape.
bool de_sample(JsonNode v, std::shared_ptr<const Sample>& out);

// Null when neither a path nor frames are given.
std::shared_ptr<const Sample> sample_from_json(SampleJson json);

}  // namespace dobrix
