// SPDX-License-Identifier: MIT
// Doubles and small helpers shared by the test programs: they need gtest,
// the C++ library and the interfaces of the layers only, so that a test of
// any layer links them.
#pragma once

#include <gtest/gtest.h>
#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "engine/GrayPicture.h"
#include "engine/Progress.h"
#include "platform/ShellOpen.h"
#include "support/ProcessStats.h"

namespace gq::test {

class RecordingProgress : public ProgressSink {
 public:
  void SetMaximum(std::int32_t m) override;
  void SetPosition(std::int32_t p) override;
  std::vector<std::string> events;
};

// A gray picture given row by row.
class RowsPicture : public GrayPicture {
 public:
  explicit RowsPicture(std::vector<std::vector<std::uint8_t>> rows);
  std::int32_t Width() const override;
  std::int32_t Height() const override;
  const std::uint8_t* Row(std::int32_t y) override;

 private:
  std::vector<std::vector<std::uint8_t>> rows_;
};

// A picture given row by row with its colours, 0xRRGGBB, beside the gray
// values; counts the rows of colours asked for.
class ColourRowsPicture : public RowsPicture {
 public:
  ColourRowsPicture(std::vector<std::vector<std::uint8_t>> gray,
                    const std::vector<std::vector<std::uint32_t>>& colours);
  const std::uint8_t* ColourRow(std::int32_t y) override;
  int colour_rows_asked = 0;

 private:
  std::vector<std::vector<std::uint8_t>> colours_;
};

std::string ReadFile(const std::filesystem::path& path);
void WriteFile(const std::filesystem::path& path, const std::string& bytes);
void WriteFile(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes);

// A fresh directory removed at the end of the test.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  const std::filesystem::path& path() const { return path_; }
  std::string operator/(const std::string& name) const { return (path_ / name).string(); }

 private:
  std::filesystem::path path_;
};

// A folder that even root may not write into: chattr +i where the file
// system allows it, else a plain read-only mode when not running as root.
class LockedDir {
 public:
  explicit LockedDir(const std::filesystem::path& p);
  ~LockedDir();
  bool Locked() const { return immutable_ || locked_by_mode_; }

 private:
  std::filesystem::path path_;
  bool immutable_ = false;
  bool locked_by_mode_ = false;
};

// A binary PPM (P6) or PGM (P5) file with 8-bit values, as the scripts
// that made the reference pictures write them.
struct Pnm {
  int width = 0, height = 0, channels = 0;
  std::string data;
};
Pnm ReadPnm(const std::string& path);

// Pearson's correlation of two series of the same length.
double Correlation(const std::vector<double>& a, const std::vector<double>& b);

// Splits a document into its lines, each without its CR LF.
std::vector<std::string> DocumentLines(const std::string& doc);

// The glyphs of an HTML document's cells, in the order of its lines.
std::vector<std::string> CellGlyphs(const std::string& doc);

// The bytes of UTF-16 text, with or without its byte-order mark.
std::string Utf16Bytes(const std::u16string& text, bool big_endian, bool mark = true);

// A text in several scripts, with combining accents and emoji sequences,
// as UTF-8 and UTF-16, and its grapheme clusters in reading order (the
// lines trimmed, nothing for a line break).
struct ScriptSample {
  std::string utf8;
  std::u16string utf16;
  std::vector<std::string> clusters;
};
const ScriptSample& Scripts();

// Whether a program of that name is on the PATH.
bool HaveCommand(const std::string& name);

struct Output {
  int status = -1;
  std::string text;
};

// Runs a shell command, standard output captured.
Output Capture(const std::string& command);

// Where a program started without a shell reads and writes, its file names
// taken in dir: standard input from stdin_file, else /dev/null; standard
// output into stdout_file, else captured through a pipe; standard error
// always captured through a pipe.
struct ProgramStreams {
  std::filesystem::path dir = {};  // the working directory; empty: this process's
  std::string stdin_file = {};
  std::string stdout_file = {};
};

// How a program ended: its exit status, or -1 and the signal that ended
// it; what it wrote to the captured streams.
struct ProgramResult {
  int status = -1;
  int signal = 0;
  std::string out, err;
};

// A program started from an argument vector (argv[0] looked up on the PATH
// when it has no slash), with the signals SIGINT and SIGTERM at their
// default actions whatever this process ignores. Ended and waited for when
// it goes out of scope before Wait.
class StartedProgram {
 public:
  StartedProgram(const std::vector<std::string>& argv, const ProgramStreams& streams = {});
  ~StartedProgram();
  StartedProgram(const StartedProgram&) = delete;
  StartedProgram& operator=(const StartedProgram&) = delete;

  pid_t Pid() const { return pid_; }
  // Whether the program has not ended yet (an ended one is left to Wait).
  bool Running() const;
  // Reads the captured streams to their end and waits for the program.
  ProgramResult Wait();

 private:
  pid_t pid_ = -1;
  int out_ = -1, err_ = -1;
  ProgramResult result_;
};

// Starts the program and waits for it.
ProgramResult RunProgram(const std::vector<std::string>& argv, const ProgramStreams& streams = {});

// A gray picture: 0 black, 255 white.
struct GrayImage {
  int width = 0, height = 0;
  std::vector<std::uint8_t> pixels;
  std::uint8_t At(int x, int y) const { return pixels[std::size_t(y) * width + x]; }
  // The part from (x, y), of width x height pixels, white beyond the picture.
  GrayImage Part(int x, int y, int part_width, int part_height) const;
};

// A page (from 1) of a PDF rendered in gray by pdftoppm at the pixels per
// inch, through a file named by scratch; nothing when pdftoppm fails.
GrayImage RenderPdfPage(const std::string& pdf, int page, double dpi, const std::string& scratch);

// A poster put back together from its sheets, given row by row, as they are
// glued: each sheet's tile (tile_width x tile_height pixels from the sheet's
// margin) placed step_x, step_y pixels after the one before, over the strip
// that the two share; cut to width x height.
struct SheetGrid {
  int columns = 1, rows = 1;
  int margin = 0, tile_width = 0, tile_height = 0, step_x = 0, step_y = 0;
};
GrayImage JoinSheets(const std::vector<GrayImage>& sheets, const SheetGrid& grid, int width,
                     int height);

// The darkness of the picture summed over blocks of block x block pixels,
// row by row.
std::vector<double> DarknessBlocks(const GrayImage& image, int block);

// An environment variable set (or, with nullptr, unset) for one scope, and
// put back after it.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value);
  ~ScopedEnv();
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  const char* name_;
  std::optional<std::string> old_;
};

}  // namespace gq::test
