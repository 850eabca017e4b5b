#pragma once
// The horavelle.res that the build compiled, read once for all tests.

#include <expected>
#include <string>
#include <vector>

#include "res_file.hpp"

namespace horavelle_test::res {

inline const std::expected<std::vector<Resource>, std::string>& compiled_resources() {
  static const auto resources = read_file(HORAVELLE_RESOURCES_RES);
  return resources;
}

}  // namespace horavelle_test::res
