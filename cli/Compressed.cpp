// SPDX-License-Identifier: MIT
#include "cli/Compressed.h"

#include <cerrno>
#include <cstdlib>
#include <filesystem>

#include "documents/GzipFile.h"
#include "platform/Exceptions.h"

namespace gq {

namespace {

[[noreturn]] void Fail(const std::string& target, int code) {
  EInOutError failure(code);
  failure.SetFile(target);
  throw failure;
}

}  // namespace

CompressedTarget::CompressedTarget(const std::string& target) : target_(target) {
  try {
    replacing_.emplace(target);
  } catch (Exception& e) {
    e.SetFile(target);
    throw;
  }
  std::error_code ec;
  std::string pattern = (std::filesystem::temp_directory_path(ec) / "glyphquilt-XXXXXX").string();
  if (ec || !::mkdtemp(pattern.data())) Fail(target, errno);
  folder_ = pattern;
  document_ = folder_ + "/document.svg";
}

CompressedTarget::~CompressedTarget() {
  std::error_code ec;
  if (!folder_.empty()) std::filesystem::remove_all(folder_, ec);
}

void CompressedTarget::Commit() {
  try {
    WriteGzipFile(document_, replacing_->WritePath());
    replacing_->Commit();
  } catch (Exception& e) {
    e.SetFile(target_);
    throw;
  }
}

}  // namespace gq
