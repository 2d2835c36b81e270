// SPDX-License-Identifier: MIT
// Runs of the built-in picture into any document, the cells of an HTML
// document read back, and the figures the rendering checks compare.
#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cmath>
#include <cstdio>
#include <regex>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "documents/DocumentSink.h"
#include "engine/GenerateMosaic.h"
#include "sources/PictureSource.h"
#include "sources/TextSource.h"

namespace gq::test {

// One run, as the command-line tool makes it: a fresh feed and random
// generator, the sink the options ask for.
inline void RunInto(const MosaicJob& job, const DocumentOptions& options, GrayPicture& picture,
                    const std::string& text = InitialText()) {
  StringTextLines lines(text);
  CharacterFeed feed;
  RandomGenerator random;
  std::unique_ptr<CellSink> sink = MakeDocumentSink(job.OutputPath, options);
  GenerateMosaic(job, {picture, lines}, {feed, random}, *sink);
}

inline void RunInto(const MosaicJob& job, const DocumentOptions& options,
                    const std::string& text = InitialText()) {
  PictureSource picture;
  RunInto(job, options, picture, text);
}

inline DocumentOptions Format(DocumentFormat format) {
  DocumentOptions options;
  options.format = format;
  return options;
}

struct HtmlCell {
  int size;
  long long left, top;
  std::string glyph;  // Windows-1252
};

inline std::vector<HtmlCell> HtmlCells(const std::string& document) {
  static const std::regex cell(
      R"(<div style="font-size:(-?\d+)px;position:absolute;left: (-?\d+)px; top: (-?\d+)px;">(.*)</div>)");
  std::vector<HtmlCell> cells;
  for (const std::string& line : DocumentLines(document)) {
    std::smatch m;
    if (std::regex_match(line, m, cell)) {
      cells.push_back({std::stoi(m[1]), std::stoll(m[2]), std::stoll(m[3]), m[4]});
    }
  }
  return cells;
}

struct Output {
  int status = -1;
  std::string text;
};

// Runs a shell command, standard output captured.
inline Output Capture(const std::string& command) {
  Output out;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return out;
  char buffer[65536];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
    out.text.append(buffer, n);
  const int rc = ::pclose(pipe);
  out.status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
  return out;
}

inline bool HaveCommand(const std::string& name) {
  return std::system(("command -v " + name + " >/dev/null").c_str()) == 0;
}

// A gray page: 0 black, 255 white.
struct GrayPage {
  int width = 0, height = 0;
  std::vector<double> pixels;
  double At(int x, int y) const {
    return x >= 0 && y >= 0 && x < width && y < height ? pixels[std::size_t(y) * width + x] : 255.0;
  }
};

// Darkness summed over blocks of the page that cover the picture's blocks
// of block x block pixels, each pixel's cell centred on its anchor two
// pitches in, as BrowserTest measures the HTML document.
inline std::vector<double> PageBlocks(const GrayPage& page, int columns, int rows, int grid,
                                      int block) {
  std::vector<double> dark;
  for (int by = 0; by + block <= rows; by += block) {
    for (int bx = 0; bx + block <= columns; bx += block) {
      double s = 0;
      const int x0 = grid * (2 + bx), y0 = grid * (2 + by);
      for (int y = y0; y < y0 + grid * block; ++y) {
        for (int x = x0; x < x0 + grid * block; ++x) s += 255 - page.At(x, y);
      }
      dark.push_back(s);
    }
  }
  return dark;
}

inline std::vector<double> PictureBlocks(GrayPicture& picture, int block) {
  std::vector<double> dark;
  const int w = picture.Width(), h = picture.Height();
  for (int by = 0; by + block <= h; by += block) {
    for (int bx = 0; bx + block <= w; bx += block) {
      double p = 0;
      for (int y = by; y < by + block; ++y) {
        const std::uint8_t* row = picture.Row(y);
        for (int x = bx; x < bx + block; ++x) p += 255 - row[x];
      }
      dark.push_back(p);
    }
  }
  return dark;
}

}  // namespace gq::test
