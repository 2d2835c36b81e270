// SPDX-License-Identifier: MIT
#include "ui/PreviewRender.h"

#include <QFileInfo>
#include <QLocale>
#include <QTemporaryFile>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <new>

#include "documents/DocumentMeasure.h"
#include "documents/HtmlDocument.h"
#include "documents/InkMeter.h"
#include "engine/GenerateMosaic.h"
#include "engine/TextFeeds.h"
#include "platform/CodePage.h"
#include "platform/Exceptions.h"

namespace gq {

namespace {

// Raised through the engine when a newer preview is wanted.
struct Superseded {};

// The cells of one run into the drawing and the HTML document, counted, and
// stopped between rows when a newer preview is wanted.
class PreviewSink final : public CellSink {
 public:
  PreviewSink(LikenessRender& render, CellSink& html, std::uint64_t generation,
              const std::atomic<std::uint64_t>& newest)
      : render_(render), html_(html), generation_(generation), newest_(newest) {}
  void Begin(const MosaicSettings& settings) override {
    Check();
    render_.Begin(settings);
    html_.Begin(settings);
  }
  // A flowing run's page in pixels stands for the grid.
  void Page(const RunPage& page) override {
    flow_ = page.flow;
    columns_ = page.flow ? static_cast<std::int32_t>(std::min<std::int64_t>(page.width, INT32_MAX))
                         : page.columns;
    rows_ = page.flow ? static_cast<std::int32_t>(std::min<std::int64_t>(page.height, INT32_MAX))
                      : page.rows;
    render_.Page(page);
    html_.Page(page);
  }
  void PutRun(const CellRun& run) override {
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

  std::int64_t cells_ = 0;
  bool flow_ = false;
  // The grid's columns and rows; a flowing run's page in pixels.
  std::int32_t columns_ = 0;
  std::int32_t rows_ = 0;

 private:
  void Check() const {
    if (newest_.load(std::memory_order_relaxed) != generation_) throw Superseded{};
  }

  LikenessRender& render_;
  CellSink& html_;
  std::uint64_t generation_;
  const std::atomic<std::uint64_t>& newest_;
};

}  // namespace

HeldPicture::HeldPicture(GrayPicture& picture) {
  picture.TakeAsBitmap();
  width_ = std::max(picture.Width(), 0);
  height_ = std::max(picture.Height(), 0);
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
  if (area <= static_cast<double>(cells) || cells <= 0) return *this;
  const double pitch = std::sqrt(area / static_cast<double>(cells));
  reduced.width_ = std::max(1, static_cast<std::int32_t>(width_ / pitch));
  reduced.height_ = std::max(1, static_cast<std::int32_t>(height_ / pitch));
  BlockAverager blocks(width_, height_, 0.0, pitch, reduced.width_, reduced.height_);
  for (std::int32_t y = 0; y < height_; ++y) {
    blocks.AddRow(y, gray_.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(width_));
  }
  const CellImage means = blocks.Means();
  reduced.gray_.resize(means.values.size());
  for (std::size_t i = 0; i < means.values.size(); ++i) {
    reduced.gray_[i] = static_cast<std::uint8_t>(std::lround(means.values[i] * 255.0));
  }
  return reduced;
}

HeldTextLines::HeldTextLines(const TextLines& lines) {
  const std::int64_t count = lines.Count();
  lines_.reserve(static_cast<std::size_t>(count));
  for (std::int64_t i = 0; i < count; ++i) lines_.push_back(lines.Line(i));
}

std::optional<PreviewResult> RenderPreview(PreviewJob& job,
                                           const std::atomic<std::uint64_t>& newest,
                                           PixelStore* store) {
  PreviewResult result;
  result.generation = job.generation;
  result.missing = job.missing;
  if (!job.message.empty()) {
    result.message = job.message;
    return result;
  }
  try {
    // The HTML document is written to a file of its own to be measured.
    QTemporaryFile file;
    if (!file.open()) throw Exception("no temporary file for the preview");
    const std::string path = file.fileName().toStdString();
    file.close();
    LikenessRender render(job.document);
    render.KeepImage(true);
    if (store) render.KeepPixelsIn(store);
    HtmlDocument html(path, job.document);
    PreviewSink sink(render, html, job.generation, newest);
    // A flowing run is measured as the HTML document's font sets it, and the
    // drawing follows its positions.
    DocumentDescription measured = job.document;
    measured.Format = DocumentFormat::Html;
    DocumentMeasure measure(measured, job.settings);
    render.FollowMeasure(&measure);
    std::unique_ptr<InkMeter> ink;
    if (job.settings.Tone.Mode == ToneMode::Auto) {
      const MosaicSettings parsed = ParseSettings(job.settings);
      ink = std::make_unique<InkMeter>(parsed, job.document, SampleGlyphs(parsed, job.text));
    }
    // The run resets its feeds; fresh ones read the same.
    TextFeeds feeds;
    GenerateMosaic(job.settings, {job.picture, job.text},
                   {feeds, job.random, NoProgressSink(), ink.get(), &measure}, sink);
    result.cells = sink.cells_;
    result.flow = sink.flow_;
    result.columns = sink.columns_;
    result.rows = sink.rows_;
    result.html_bytes = QFileInfo(file.fileName()).size();
    const DrawnImage& drawn = render.Image();
    if (drawn.pixels) {
      // The image shares the drawing's pixels and keeps them.
      auto* keep = new std::shared_ptr<const unsigned char>(drawn.pixels);
      result.image = QImage(
          drawn.pixels.get(), drawn.width, drawn.height, drawn.stride, QImage::Format_RGB32,
          [](void* held) { delete static_cast<std::shared_ptr<const unsigned char>*>(held); },
          keep);
    }
    if (render.Blocks()) result.likeness = CompareLikeness(*render.Blocks(), job.picture.Gray());
  } catch (const Superseded&) {
    return std::nullopt;
  } catch (const Exception& e) {
    result.message = ReportText(e.Message());
  } catch (const std::bad_alloc&) {
    result.message = ReportText(msg::kOutOfMemory);
  } catch (const std::exception& e) {
    result.message = ReportText(e.what());
  }
  return result;
}

std::int64_t CountMissingInCp1252(const QString& text) {
  std::int64_t missing = 0;
  for (const char32_t cp : text.toUcs4()) {
    if (cp != U'?' && CodePointToCp1252(cp) == '?') ++missing;
  }
  return missing;
}

QString PreviewStatus(const PreviewResult& result) {
  const QLocale c = QLocale::c();
  QString status;
  if (result.message.empty()) {
    status = QString::fromUtf8(result.flow ? "%1 characters in lines, page %2 × %3 pixels, HTML "
                                             "%4 bytes"
                                           : "%1 cells, grid %2 × %3, HTML %4 bytes")
                 .arg(c.toString(result.cells))
                 .arg(result.columns)
                 .arg(result.rows)
                 .arg(c.toString(result.html_bytes));
    if (!std::isnan(result.likeness.correlation)) {
      status += QStringLiteral(", likeness %1 (SSIM %2)")
                    .arg(result.likeness.correlation, 0, 'f', 3)
                    .arg(result.likeness.ssim, 0, 'f', 3);
    }
    if (result.image.isNull()) status += QStringLiteral(", too large to draw");
    if (result.reduced) status += QStringLiteral(", a reduced view while the whole is drawn");
  }
  if (result.missing > 0) {
    if (!status.isEmpty()) status += QStringLiteral("\n");
    status += QStringLiteral(
                  "%1 characters of the text are not in Windows-1252 and become \"?\"; "
                  "\"Keep the text in Unicode\" keeps them")
                  .arg(c.toString(result.missing));
  }
  return status;
}

}  // namespace gq
