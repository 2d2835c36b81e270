// SPDX-License-Identifier: MIT
// What a request's run feeds beside its document: a second sink, a count of
// the cells, the gray values as the run read them.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "engine/CellSink.h"
#include "engine/GrayPicture.h"
#include "measures/Likeness.h"

namespace gq {

// The gray values of a picture as a run reads them, kept for after the run.
class RecordingPicture final : public GrayPicture {
 public:
  explicit RecordingPicture(GrayPicture& picture) : picture_(picture) {}
  void TakeAsBitmap() override {
    picture_.TakeAsBitmap();
    gray_.assign(static_cast<std::size_t>(Width()) * static_cast<std::size_t>(Height()), 255);
  }
  std::int32_t Width() const override { return picture_.Width(); }
  std::int32_t Height() const override { return picture_.Height(); }
  const std::uint8_t* Row(std::int32_t y) override {
    const std::uint8_t* row = picture_.Row(y);
    const auto width = static_cast<std::size_t>(Width());
    const std::size_t at = static_cast<std::size_t>(y) * width;
    if (at + width <= gray_.size()) std::copy(row, row + width, gray_.begin() + std::ptrdiff_t(at));
    return row;
  }
  const std::uint8_t* ColourRow(std::int32_t y) override { return picture_.ColourRow(y); }
  const std::array<std::uint64_t, 256>* KeptHistogram() override {
    return picture_.KeptHistogram();
  }

  CellImage Gray() const { return CellImageOfGray(gray_, Width(), Height()); }

 private:
  GrayPicture& picture_;
  std::vector<std::uint8_t> gray_;
};

// The same cells, from one run, into two sinks.
class TeeSink final : public CellSink {
 public:
  TeeSink(CellSink& first, CellSink& second) : first_(first), second_(second) {}
  void Begin(const MosaicSettings& settings) override {
    first_.Begin(settings);
    second_.Begin(settings);
  }
  void Page(const RunPage& page) override {
    first_.Page(page);
    second_.Page(page);
  }
  void PutRun(const CellRun& run) override {
    first_.PutRun(run);
    second_.PutRun(run);
  }
  // The second first: a failure of either leaves the first to be abandoned.
  void End() override {
    second_.End();
    first_.End();
  }
  void Abandon() noexcept override {
    second_.Abandon();
    first_.Abandon();
  }

 private:
  CellSink& first_;
  CellSink& second_;
};

// Passes the cells on and counts them.
class CountingSink final : public CellSink {
 public:
  explicit CountingSink(CellSink& sink) : sink_(sink) {}
  void Begin(const MosaicSettings& settings) override { sink_.Begin(settings); }
  void Page(const RunPage& page) override { sink_.Page(page); }
  void PutRun(const CellRun& run) override {
    cells_ += static_cast<std::int64_t>(run.cells.size());
    sink_.PutRun(run);
  }
  void End() override { sink_.End(); }
  void Abandon() noexcept override { sink_.Abandon(); }
  std::int64_t Cells() const { return cells_; }

 private:
  CellSink& sink_;
  std::int64_t cells_ = 0;
};

}  // namespace gq
