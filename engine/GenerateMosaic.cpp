// SPDX-License-Identifier: MIT
#include "engine/GenerateMosaic.h"

#include "engine/DocumentWriter.h"
#include "engine/SizeRule.h"
#include "platform/Exceptions.h"
#include "platform/TextFile.h"

namespace gq {

namespace {

std::int32_t Wrap32(std::uint32_t v) { return static_cast<std::int32_t>(v); }

void WriteCells(const MosaicSettings& s, GrayPicture& picture, const TextLines& text,
                CharacterFeed& feed, RandomGenerator& random, ProgressSink& progress,
                DocumentWriter& doc) {
  const SizeTable sizes(s);
  const std::uint32_t grid = static_cast<std::uint32_t>(s.GridSize);
  const std::uint32_t origin = grid * 2u;

  picture.TakeAsBitmap();
  const std::int32_t height = picture.Height();
  progress.SetMaximum(height);
  for (std::int32_t y = 0; y < height; ++y) {
    progress.SetPosition(y);
    const std::uint8_t* row = picture.Row(y);
    const std::int32_t width = picture.Width();
    const std::int64_t top_anchor = Wrap32(origin + static_cast<std::uint32_t>(y) * grid);
    for (std::int32_t x = 0; x < width; ++x) {
      const CellSize& cell = sizes[row[x]];
      if (cell.error != CellSize::Error::None) RaiseCellError(cell.error);
      if (!cell.emits) continue;
      std::int32_t font_size = Wrap32(static_cast<std::uint32_t>(cell.size) +
                                      static_cast<std::uint32_t>(random.Draw(s.RandomExtra)));
      std::int64_t left = Wrap32(origin + static_cast<std::uint32_t>(x) * grid) - cell.half;
      std::int64_t top = top_anchor - cell.half;
      char c = feed.NextChar(text, s.Case, s.SkipSpaces);
      doc.WriteCell(font_size, left, top, c);
    }
  }
}

}  // namespace

void GenerateMosaic(const MosaicJob& job, GrayPicture& picture, const TextLines& text,
                    CharacterFeed& feed, RandomGenerator& random, ProgressSink& progress,
                    ShellOpener& shell) {
  const MosaicSettings s = ParseSettings(job.Texts, job.FontName, job.Case, job.SkipSpaces);
  // A text without characters could never fill a cell; say so before any
  // file is touched.
  if (!HasNonBlankLine(text)) throw EEmptyText();
  feed.Reset();

  TextFileWriter out;
  out.Create(job.OutputPath);
  try {
    DocumentWriter doc(out);
    doc.WriteHeader(s);
    WriteCells(s, picture, text, feed, random, progress, doc);
    doc.WriteFooter();
    out.Close();
  } catch (...) {
    out.CloseQuietly();
    throw;
  }

  ShellRequest request;
  request.file = job.OutputPath;
  request.parameters = "";
  shell.Open(request);
  progress.SetPosition(0);
}

}  // namespace gq
