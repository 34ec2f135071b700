// Writes the factory content of the program from the design tables of this folder:
//   factory/init.json                the init sound, pretty-printed with a four-space indent;
//   factory/<category>-<n>.json      the 80 factory sounds, compact version-2 sound files;
//   demo/kit-<n>.json                the six demo kits, compact kit files;
//   demo/dbq-demo-1-kit-3-kick-*.wav the two demo samples.
// The outputs are committed under assets/; a test runs this program and checks that they are
// byte for byte what it writes.
//
// Usage: factory_gen <assets folder>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "instrument/ui/library/factory_text.h"
#include "tools/factory_gen/design.h"

namespace {

using namespace dobrix;

bool write(const std::filesystem::path& path, std::string_view bytes) {
  std::error_code ec;
  std::filesystem::create_directories(path.parent_path(), ec);
  std::ofstream out(path, std::ios::binary);
  out.write(bytes.data(), std::streamsize(bytes.size()));
  out.close();
  if (!out) {
    std::fprintf(stderr, "factory_gen: could not write %s\n", path.c_str());
    return false;
  }
  return true;
}

std::string_view as_text(const std::vector<uint8_t>& bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: factory_gen <assets folder>\n");
    return 2;
  }
  const std::filesystem::path root = argv[1];
  bool ok = write(root / "factory/init.json", presets::init_text(factory::init_sound()));

  // Rows are numbered within their category, from 1.
  std::string category;
  int n = 0;
  for (const factory::FactoryRow& row : factory::factory_rows()) {
    n = row.category == category ? n + 1 : 1;
    category = row.category;
    const std::string file = "factory/" + category + "-" + std::to_string(n) + ".json";
    ok = write(root / file, presets::factory_text(row.design())) && ok;
  }

  int k = 0;
  for (const Patch& kit : factory::demo_kits()) {
    const std::string file = "demo/kit-" + std::to_string(++k) + ".json";
    ok = write(root / file, Patch::to_json(kit)) && ok;
  }
  ok = write(root / "demo" / factory::kKick1, as_text(factory::demo_kick_1())) && ok;
  ok = write(root / "demo" / factory::kKick2, as_text(factory::demo_kick_2())) && ok;
  return ok ? 0 : 1;
}
