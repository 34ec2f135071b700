/*
 * Tests saving and loading of plug-in state through the callback table, with the envelope format
 * of the framework as the common language. The fixture class turns the raw calls into byte
 * vectors: save copies a state out, envelope builds one by hand, load passes it in and parse
 * decodes it. A load sets parameter values at once, while a state with a custom blob is also
 * queued for the instrument. The tests look at both places, the values and the queue.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "framework/core/state_envelope.h"
#include "instrument/plugin/au/tests/au_instance_fixture.h"
#include "instrument/ui/param/param_key.h"

namespace dobrix::au_test {
namespace {

using Bytes = std::vector<std::uint8_t>;

class AuState : public AuInstanceTest {
 protected:
  // The library allocates the buffer, so it is copied and then handed back to state_free and not
  // freed here. The copy stays valid after the instance is gone.
  Bytes save(void* ctx) {
    std::uint8_t* bytes = nullptr;
    std::uint32_t length = 0;
    cb_->state_save(ctx, &bytes, &length);
    EXPECT_NE(bytes, nullptr);
    Bytes copy(bytes, bytes + length);
    cb_->state_free(bytes);
    return copy;
  }

  // Decoding needs the instance's own id hash. On failure the test is marked failed and an empty
  // state is returned, so the caller can go on.
  varne::DeserializedState parse(const Bytes& bytes) {
    auto state = varne::deserialize_state(bytes, instance().id_hash);
    EXPECT_TRUE(state.has_value());
    return state.value_or(varne::DeserializedState{});
  }

  void load(void* ctx, const Bytes& bytes) {
    cb_->state_load(ctx, bytes.data(), static_cast<std::uint32_t>(bytes.size()));
  }

  // ids and values are parallel lists: values[i] belongs to ids[i].
  Bytes envelope(std::vector<std::uint32_t> ids, std::vector<double> values, std::string custom) {
    const Bytes custom_bytes(custom.begin(), custom.end());
    return varne::serialize_state(instance().id_hash, ids, values, custom_bytes, {});
  }

  // Removes the entry it returns, so a second call shows whether anything else was waiting.
  std::optional<varne::DeserializedState> take_queued() { return instance().host_state->pop(); }

  const std::uint32_t level_ = ParamKey::level(0).id();
  const std::uint32_t pan_ = ParamKey::pan(2).id();
};

TEST_F(AuState, SaveLoadSaveKeepsValuesAndPersistBlob) {
  cb_->param_set_value(ctx_, level_, 64.0);
  cb_->param_set_value(ctx_, pan_, -20.0);
  const Bytes first = save(ctx_);

  // A second instance starts from its defaults, so the 64 read from it can only come from the
  // loaded state.
  void* fresh = cb_->create();
  ASSERT_NE(fresh, nullptr);
  load(fresh, first);
  EXPECT_EQ(cb_->param_get_value(fresh, level_), 64.0);
  const Bytes second = save(fresh);
  // Both states are already copies, so the instance can be destroyed before they are compared.
  cb_->destroy(fresh);

  const varne::DeserializedState a = parse(first);
  const varne::DeserializedState b = parse(second);
  EXPECT_EQ(a.params.size(), kParamCount);
  EXPECT_EQ(a.params, b.params);
  EXPECT_FALSE(a.persist.empty());
  EXPECT_EQ(a.persist, b.persist);
}

TEST_F(AuState, TheNewestCustomBlobWins) {
  load(ctx_, envelope({}, {}, "custom A"));
  load(ctx_, envelope({}, {}, "custom B"));

  // The save is made while the state is still queued, so a blob that has not yet been taken must
  // already be part of it.
  const varne::DeserializedState saved = parse(save(ctx_));
  ASSERT_TRUE(saved.custom.has_value());
  EXPECT_EQ(std::string(saved.custom->begin(), saved.custom->end()), "custom B");

  std::optional<varne::DeserializedState> queued = take_queued();
  ASSERT_TRUE(queued.has_value());
  ASSERT_TRUE(queued->custom.has_value());
  EXPECT_EQ(std::string(queued->custom->begin(), queued->custom->end()), "custom B");
  EXPECT_TRUE(queued->params.empty());
  EXPECT_TRUE(queued->persist.empty());
  // Only the newest state was waiting; the one with "custom A" is gone and not queued behind it.
  EXPECT_FALSE(take_queued().has_value());
}

TEST_F(AuState, WithoutCustomBlobValuesApplyAndNothingIsQueued) {
  load(ctx_, envelope({level_, pan_}, {33.0, 10.0}, ""));
  EXPECT_EQ(cb_->param_get_value(ctx_, level_), 33.0);
  EXPECT_EQ(cb_->param_get_value(ctx_, pan_), 10.0);
  EXPECT_FALSE(take_queued().has_value());
}

TEST_F(AuState, AnotherEnvelopeVersionIsRefusedWithItsLine) {
  const double level_before = cb_->param_get_value(ctx_, level_);
  Bytes bytes = envelope({level_}, {5.0}, "custom");
  // The magic fills bytes 0 to 3, and byte 4 is the lowest byte of a little-endian version word,
  // so the version goes from 1 to 2.
  bytes[4] = 2;  // the version word follows the magic
  ::testing::internal::CaptureStderr();
  load(ctx_, bytes);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "varne: state blob carries envelope version 2; this build reads version 1 - load "
            "failed\n");
  // The envelope carried 5.0 for the level, so the old value shows that a refused state is not
  // applied in part.
  EXPECT_EQ(cb_->param_get_value(ctx_, level_), level_before);
  EXPECT_FALSE(take_queued().has_value());

  // A null pointer with a length, and a real pointer with length 0, must both leave the values
  // alone.
  cb_->state_load(ctx_, nullptr, 4);
  cb_->state_load(ctx_, bytes.data(), 0);
  EXPECT_EQ(cb_->param_get_value(ctx_, level_), level_before);
}

}  // namespace
}  // namespace dobrix::au_test
