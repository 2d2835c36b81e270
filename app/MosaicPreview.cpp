// SPDX-License-Identifier: MIT
#include "app/MosaicPreview.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "documents/DocumentMeasure.h"
#include "documents/HtmlDocument.h"
#include "engine/GenerateMosaic.h"
#include "engine/TextFeeds.h"

namespace gq {

namespace {

// The cells of one run into the drawing and the counted HTML document,
// counted, with the check between rows.
class PreviewSink final : public CellSink {
 public:
  // Holds check by reference, so the std::function passed in (the input's check in DrawPreview)
  // must outlive the sink; an empty check does nothing.
  PreviewSink(LikenessRender& render, CellSink& html, const std::function<void()>& check)
      : render_(render), html_(html), check_(check) {}
  void Begin(const MosaicSettings& settings) override {
    Check();
    render_.Begin(settings);
    html_.Begin(settings);
  }
  // A flowing run's page in pixels stands for the grid.
  void Page(const RunPage& page) override {
    flow_ = page.flow;
    // In a flowing run the page's int64 pixel size is clamped to fit the int32 fields; a width of
    // 3000000000 becomes 2147483647.
    columns_ = page.flow ? static_cast<std::int32_t>(std::min<std::int64_t>(page.width, INT32_MAX))
                         : page.columns;
    rows_ = page.flow ? static_cast<std::int32_t>(std::min<std::int64_t>(page.height, INT32_MAX))
                      : page.rows;
    render_.Page(page);
    html_.Page(page);
  }
  void PutRun(const CellRun& run) override {
    // The check runs before each run of cells is passed on, so a check that raises stops the
    // drawing before either sink sees that run.
    Check();
    cells_ += static_cast<std::int64_t>(run.cells.size());
    render_.PutRun(run);
    html_.PutRun(run);
  }
  void End() override {
    Check();
    html_.End();
    render_.End();
  }
  void Abandon() noexcept override {
    html_.Abandon();
    render_.Abandon();
  }

  // The total number of cells from every run, which DrawPreview reads once the run has finished.
  std::int64_t cells_ = 0;
  bool flow_ = false;
  // The grid's columns and rows; a flowing run's page in pixels.
  std::int32_t columns_ = 0;
  std::int32_t rows_ = 0;

 private:
  void Check() const {
    if (check_) check_();
  }

  LikenessRender& render_;
  CellSink& html_;
  const std::function<void()>& check_;
};

}  // namespace

// TakeAsBitmap is called first, so Width, Height and Row give the picture as a run reads it; a
// negative size is held as 0.
HeldPicture::HeldPicture(GrayPicture& picture) {
  picture.TakeAsBitmap();
  width_ = std::max(picture.Width(), 0);
  height_ = std::max(picture.Height(), 0);
  // The multiplication is done in size_t so that a large width times height cannot overflow int32.
  gray_.resize(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_));
  for (std::int32_t y = 0; y < height_; ++y) {
    const std::uint8_t* row = picture.Row(y);
    std::copy(row, row + width_,
              gray_.begin() + static_cast<std::ptrdiff_t>(y) * static_cast<std::ptrdiff_t>(width_));
  }
}

HeldPicture HeldPicture::Reduced(std::int64_t cells) const {
  HeldPicture reduced;
  const double area = static_cast<double>(width_) * static_cast<double>(height_);
  // The held picture is returned unchanged when it already has no more pixels than cells, or when
  // cells is 0 or negative.
  if (area <= static_cast<double>(cells) || cells <= 0) return *this;
  // Each side is divided by the same pitch, which keeps the proportions: 1000 x 800 with 200000
  // cells gives pitch 2 and 500 x 400.
  const double pitch = std::sqrt(area / static_cast<double>(cells));
  // The sides are truncated and kept at least 1 wide.
  reduced.width_ = std::max(1, static_cast<std::int32_t>(width_ / pitch));
  reduced.height_ = std::max(1, static_cast<std::int32_t>(height_ / pitch));
  BlockAverager blocks(width_, height_, 0.0, pitch, reduced.width_, reduced.height_);
  for (std::int32_t y = 0; y < height_; ++y) {
    blocks.AddRow(y, gray_.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(width_));
  }
  const CellImage means = blocks.Means();
  reduced.gray_.resize(means.values.size());
  for (std::size_t i = 0; i < means.values.size(); ++i) {
    // Each block's mean is scaled by 255 and rounded to the nearest gray byte.
    reduced.gray_[i] = static_cast<std::uint8_t>(std::lround(means.values[i] * 255.0));
  }
  return reduced;
}

HeldTextLines::HeldTextLines(const TextLines& lines) {
  const std::int64_t count = lines.Count();
  lines_.reserve(static_cast<std::size_t>(count));
  for (std::int64_t i = 0; i < count; ++i) lines_.push_back(lines.Line(i));
}

PreviewDrawing DrawPreview(const RunPlan& plan, const PreviewInput& input) {
  const DocumentDescription& document = plan.Request().Document;
  LikenessRender render(document);
  render.KeepImage(true);
  if (input.store) render.KeepPixelsIn(input.store);
  HtmlDocument html(document);
  PreviewSink sink(render, html, input.check);
  // The measure works on an HTML copy of the document, so a flowing run is placed as the HTML font
  // sets it.
  DocumentDescription measured = document;
  measured.Format = DocumentFormat::Html;
  DocumentMeasure measure(measured, plan.Run());
  render.FollowMeasure(&measure);
  std::unique_ptr<InkMeter> made;
  InkMeter* ink = nullptr;
  // A kept meter is reused from one drawing to the next; otherwise made owns a new meter that
  // lives until the function returns.
  if (input.meters) {
    ink = input.meters->For(plan, input.text);
  } else {
    made = InkFor(plan, input.text);
    ink = made.get();
  }
  // The run resets its feeds; fresh ones read the same.
  TextFeeds feeds;
  // No progress is reported; stopping happens only through the sink's check.
  GenerateMosaic(plan.Settings(), {input.picture, input.text},
                 {feeds, input.random, NoProgressSink(), ink, &measure}, sink);
  PreviewDrawing drawing;
  drawing.cells = sink.cells_;
  drawing.flow = sink.flow_;
  drawing.columns = sink.columns_;
  drawing.rows = sink.rows_;
  drawing.html_bytes = html.Bytes();
  drawing.image = render.Image();
  // Likeness is compared only when the render kept blocks; otherwise the figures stay at their
  // defaults.
  if (render.Blocks()) drawing.likeness = CompareLikeness(*render.Blocks(), input.picture.Gray());
  return drawing;
}

}  // namespace gq
