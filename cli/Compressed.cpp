// SPDX-License-Identifier: MIT
#include "cli/Compressed.h"

#include "documents/GzipFile.h"
#include "platform/Exceptions.h"

namespace gq {

CompressedTarget::CompressedTarget(const std::string& target) : target_(target) {
  try {
    // The target's replacement is made before the folder, so an unwritable target fails first;
    // either failure is rethrown naming the target.
    replacing_.emplace(target);
    folder_.emplace();
  } catch (Exception& e) {
    e.SetFile(target);
    throw;
  }
  document_ = folder_->File("document.svg");
}

CompressedTarget::~CompressedTarget() = default;

void CompressedTarget::Commit() {
  try {
    // The whole uncompressed document is compressed into the replacement, which only then takes
    // the target's place.
    WriteGzipFile(document_, replacing_->WritePath());
    replacing_->Commit();
  } catch (Exception& e) {
    e.SetFile(target_);
    throw;
  }
}

}  // namespace gq
