// SPDX-License-Identifier: MIT
#include "ui/PreviewRender.h"

#include <QLocale>
#include <cmath>
#include <cstdint>
#include <memory>
#include <new>
#include <utility>

#include "app/RunPlan.h"
#include "platform/CodePage.h"
#include "platform/Exceptions.h"

namespace gq {

namespace {

// Raised through the run when a newer preview is wanted.
struct Superseded {};

}  // namespace

std::optional<PreviewResult> RenderPreview(PreviewJob& job,
                                           const std::atomic<std::uint64_t>& newest,
                                           PixelStore* store, KeptInkMeter* meters) {
  PreviewResult result;
  result.generation = job.generation;
  result.missing = job.missing;
  // A job that already carries a message is not drawn: the result holds only that message, the
  // generation and the missing count, so its image stays null.
  if (!job.message.empty()) {
    result.message = job.message;
    return result;
  }
  try {
    MosaicRequest request;
    request.Run = job.settings;
    request.Document = job.document;
    const RunPlan plan(std::move(request));
    const std::uint64_t generation = job.generation;
    // The check handed to DrawPreview compares newest with this job's generation; once Submit has
    // stored a newer one, it throws Superseded, which unwinds out of the drawing to the catch that
    // returns nothing.
    const PreviewDrawing drawing =
        DrawPreview(plan, {job.picture, job.text, job.random, store,
                           [&newest, generation] {
                             if (newest.load(std::memory_order_relaxed) != generation) {
                               throw Superseded{};
                             }
                           },
                           meters});
    // Assigns only the PreviewFigures part of the drawing into the result's base, leaving
    // generation, missing and the other fields of the result as they were set above.
    static_cast<PreviewFigures&>(result) = drawing;
    const DrawnImage& drawn = drawing.image;
    if (drawn.pixels) {
      // The image shares the drawing's pixels and keeps them.
      auto* keep = new std::shared_ptr<const unsigned char>(drawn.pixels);
      result.image = QImage(
          drawn.pixels.get(), drawn.width, drawn.height, drawn.stride, QImage::Format_RGB32,
          [](void* held) { delete static_cast<std::shared_ptr<const unsigned char>*>(held); },
          keep);
    }
  } catch (const Superseded&) {
    return std::nullopt;
  } catch (const Exception& e) {
    // Failures become the result's message rather than leaving the worker's thread as exceptions;
    // bad_alloc is caught ahead of std::exception, from which it derives.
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
    // A '?' typed in the text also maps to '?', so it is left out; in "x?☺" only the smiley is
    // counted, giving 1.
    if (cp != U'?' && CodePointToCp1252(cp) == '?') ++missing;
  }
  return missing;
}

QString PreviewStatus(const PreviewResult& result) {
  const QLocale c = QLocale::c();
  QString status;
  if (result.message.empty()) {
    // A flowing layout reports characters and a page in pixels, a grid reports cells and its
    // columns by rows.
    status = QString::fromUtf8(result.flow ? "%1 characters in lines, page %2 × %3 pixels, HTML "
                                             "%4 bytes"
                                           : "%1 cells, grid %2 × %3, HTML %4 bytes")
                 .arg(c.toString(result.cells))
                 .arg(result.columns)
                 .arg(result.rows)
                 .arg(c.toString(result.html_bytes));
    // A NaN correlation means no likeness was measured, and nothing about it is shown.
    if (!std::isnan(result.likeness.correlation)) {
      status += QStringLiteral(", likeness %1 (SSIM %2)")
                    .arg(result.likeness.correlation, 0, 'f', 3)
                    .arg(result.likeness.ssim, 0, 'f', 3);
    }
    if (result.image.isNull()) status += QStringLiteral(", too large to draw");
    if (result.reduced) status += QStringLiteral(", a reduced view while the whole is drawn");
  }
  // The missing count is reported even with a message, on a line of its own only when something
  // precedes it.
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
