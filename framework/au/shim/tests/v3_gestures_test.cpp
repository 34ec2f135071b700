#include "framework/au/shim/v3_gestures.h"

#include <gtest/gtest.h>

#include <tuple>
#include <vector>

namespace varne::au {
namespace {

// (user, id, kind, value) of each call, in order.
using V3Call = std::tuple<void*, std::uint32_t, std::uint32_t, float>;
std::vector<V3Call> v3_calls;
void v3_record_a(void* user, std::uint32_t id, std::uint32_t kind, float value) {
  v3_calls.emplace_back(user, id, kind, value);
}
void v3_record_b(void* user, std::uint32_t id, std::uint32_t kind, float value) {
  v3_calls.emplace_back(user, id + 1000, kind, value);
}

TEST(AuV3, BindingTable) {
  int contexts[66] = {};
  int users[2] = {};
  V3GestureTable table;
  v3_calls.clear();

  // A rebind replaces user and function, keeping one binding.
  table.bind(&contexts[0], &users[0], &v3_record_a);
  table.bind(&contexts[0], &users[1], &v3_record_b);
  table.gesture(&contexts[0], 7, kV3GestureBegin, 0.5f);
  EXPECT_EQ(v3_calls, (std::vector<V3Call>{{&users[1], 1007u, 1u, 0.5f}}));
  table.unbind(&contexts[0]);
  v3_calls.clear();
  table.gesture(&contexts[0], 7, kV3ValueChange, 0.5f);
  EXPECT_TRUE(v3_calls.empty()) << "one binding only: unbind cleared it";

  // 64 contexts fill the table; a 65th is not bound; unbinding one frees a place for it.
  for (int i = 0; i < 64; ++i) table.bind(&contexts[i], &users[0], &v3_record_a);
  table.bind(&contexts[64], &users[0], &v3_record_a);
  table.gesture(&contexts[64], 1, kV3GestureEnd, 1.0f);
  table.gesture(&contexts[63], 2, kV3GestureEnd, 2.0f);
  EXPECT_EQ(v3_calls, (std::vector<V3Call>{{&users[0], 2u, 2u, 2.0f}}));
  table.unbind(&contexts[10]);
  table.bind(&contexts[64], &users[1], &v3_record_a);
  v3_calls.clear();
  table.gesture(&contexts[64], 3, kV3ValueChange, 3.0f);
  table.gesture(&contexts[10], 4, kV3ValueChange, 4.0f);
  EXPECT_EQ(v3_calls, (std::vector<V3Call>{{&users[1], 3u, 0u, 3.0f}}));

  // Null context or function: ignored everywhere; a null function reaches nobody.
  v3_calls.clear();
  table.bind(nullptr, &users[0], &v3_record_a);
  table.bind(&contexts[65], &users[0], nullptr);
  table.gesture(&contexts[65], 5, kV3ValueChange, 5.0f);
  table.gesture(nullptr, 5, kV3ValueChange, 5.0f);
  table.unbind(nullptr);
  EXPECT_TRUE(v3_calls.empty());
  table.gesture(&contexts[1], 6, kV3ValueChange, 6.0f);
  EXPECT_EQ(v3_calls, (std::vector<V3Call>{{&users[0], 6u, 0u, 6.0f}}))
      << "unbind(null) left the others bound";
}

}  // namespace
}  // namespace varne::au
