#pragma once

#include <memory>

#include "instrument/ui/files/dialogs.h"
#include "instrument/ui/files/testing/fake_dialogs.h"
#include "instrument/ui/files/testing/wav_fixture.h"
#include "instrument/ui/library/tests/temp_home.h"

namespace dobrix::files::testing {

// A fresh home folder whose file requests ask scripted dialogs; the real dialogs come back once
// the last worker has ended.
class DialogsHome : public dobrix::testing::TempHome {
 protected:
  void SetUp() override {
    TempHome::SetUp();
    set_dialogs(fake);
  }
  void TearDown() override {
    fake->release();
    EXPECT_TRUE(wait_not_busy());
    set_dialogs(std::make_shared<ZenityDialogs>());
    TempHome::TearDown();
  }

  std::shared_ptr<FakeDialogs> fake = std::make_shared<FakeDialogs>();
};

}  // namespace dobrix::files::testing
