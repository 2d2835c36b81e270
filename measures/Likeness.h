// SPDX-License-Identifier: MIT
// How much a mosaic looks like its picture: the mosaic drawn as its PNG
// document at its own scale, averaged over each cell's block, and compared
// with the picture's gray values at cell resolution, both seen from a
// distance at which single letters merge.
#pragma once

#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "documents/CairoDocument.h"
#include "documents/DocumentDescription.h"
#include "engine/CellSink.h"
#include "engine/MosaicSettings.h"

namespace gq {

class DocumentMeasure;
class PixelStore;

// Values at cell resolution, row by row: 0 black to 1 white.
struct CellImage {
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::vector<double> values;

  CellImage() = default;
  CellImage(std::int32_t w, std::int32_t h, double fill = 0.0)
      : width(w),
        height(h),
        values(static_cast<std::size_t>(w) * static_cast<std::size_t>(h), fill) {}
  double& At(std::int32_t x, std::int32_t y) {
    return values[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                  static_cast<std::size_t>(x)];
  }
  double At(std::int32_t x, std::int32_t y) const {
    return values[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                  static_cast<std::size_t>(x)];
  }
};

// The gray values (0 to 255) of a picture at cell resolution, as values.
CellImage CellImageOfGray(std::span<const std::uint8_t> gray, std::int32_t width,
                          std::int32_t height);

// The mean of a picture of gray pixels (0 to 255), given row by row, over the
// blocks of a grid: block (x, y) is the square [origin + x pitch, origin +
// (x + 1) pitch) in both directions, each pixel weighed by how much of it
// lies inside (exact area averaging, for an origin or a pitch that is not a
// whole number of pixels too). What of a block lies outside the picture
// counts as blank paper (1).
class BlockAverager {
 public:
  BlockAverager(std::int32_t pixel_width, std::int32_t pixel_height, double origin, double pitch,
                std::int32_t columns, std::int32_t rows);
  // Pixel row y, pixel_width gray values; rows may come in any order, each once.
  void AddRow(std::int32_t y, const std::uint8_t* gray);
  // The block means, clipped to 0 to 1.
  CellImage Means() const;

 private:
  // The share of a pixel in a block.
  struct Weight {
    std::int32_t pixel;
    std::int32_t block;
    double weight;
  };
  static std::vector<Weight> Weights(double origin, double pitch, std::int32_t blocks,
                                     std::int32_t pixels, std::vector<double>& inside);

  std::int32_t pixel_width_;
  std::int32_t columns_;
  std::int32_t rows_;
  // The share of each column and row of blocks inside the picture.
  std::vector<double> inside_x_, inside_y_;
  std::vector<Weight> across_;
  std::vector<Weight> down_;
  // Where each pixel row's weights begin in down_ (pixel_height + 1 of them).
  std::vector<std::size_t> down_begin_;
  std::vector<double> sums_;  // rows_ x columns_, in gray values
  std::vector<double> row_;   // one pixel row averaged across
};

// The image blurred by a Gaussian of sigma cells (radius 4 sigma, rounded),
// its edges extended.
CellImage GaussianBlur(const CellImage& image, double sigma = 1.0);
// Pearson's correlation of two images of one size; NaN where either is flat.
double Correlation(const CellImage& a, const CellImage& b);
// The mean structural similarity of two images of one size (11 x 11
// Gaussian window of sigma 1.5, K1 0.01, K2 0.03, values of range 1, over
// the positions where the window lies wholly inside); NaN for an image
// smaller than the window.
double StructuralSimilarity(const CellImage& a, const CellImage& b);

struct LikenessFigures {
  static constexpr double kNone = std::numeric_limits<double>::quiet_NaN();
  // Of the render's block means and the picture, both blurred by one cell.
  double correlation = kNone;
  double ssim = kNone;
  // The darkest and the lightest block mean of the render, unblurred.
  double ink_min = kNone;
  double ink_max = kNone;
};

// A store of pixels for LikenessRender::KeepPixelsIn.
std::shared_ptr<PixelStore> MakePixelStore();

// The figures of the render's block means against the picture (one size).
LikenessFigures CompareLikeness(const CellImage& blocks, const CellImage& picture);

// A sink that draws the cells as the PNG document of the description would
// at 96 pixels per inch without a sheet (its font and colours): that
// document kept in memory. Averages the picture over each cell's block (for
// a flowing run, over each pixel's square of the page). Gives no warning:
// the document drawn beside it gives them.
class LikenessRender final : public CellSink {
 public:
  explicit LikenessRender(const DocumentDescription& document);
  ~LikenessRender() override;
  void Begin(const MosaicSettings& settings) override;
  void Page(const RunPage& page) override;
  void PutRun(const CellRun& run) override;
  void End() override;
  void Abandon() noexcept override;

  // The block means of the last run ended, columns x rows of its grid;
  // none when its render would be larger than a PNG may be or its grid has
  // no pitch.
  const std::optional<CellImage>& Blocks() const { return blocks_; }
  // Keeps what each run ended drew, for a front end that shows it.
  void KeepImage(bool keep) { keep_image_ = keep; }
  // A flowing run measured by another document's measure: where the
  // measure is a FlowShaper and the run is the one it shaped last, without
  // colours of their own, the run is drawn whole from the line it shaped
  // instead of being laid out again word by word, for a front end that wants
  // the drawing soon. The glyphs are those the PNG document draws, each
  // within a small part of a pixel of where it draws them.
  void FollowMeasure(const DocumentMeasure* measure);
  // Draws on pixels of the store (which outlives the render and its
  // images), reused from one drawing to the next.
  void KeepPixelsIn(PixelStore* store);
  // The drawing of the last run ended when kept; without pixels otherwise,
  // and when nothing was drawn.
  const DrawnImage& Image() const { return image_; }

 private:
  // The blocks of the picture's pixels on a flowing run's page, and on the
  // grid's.
  void FlowPage(const RunPage& page);
  void GridPage(const RunPage& page);
  // The PNG document of the description, without its sheet and its pixels
  // per inch.
  DocumentDescription document_;
  std::unique_ptr<CairoDocument> drawing_;
  MosaicSettings settings_;
  const DocumentMeasure* followed_ = nullptr;
  // Where the first block starts on the drawing.
  double origin_ = 0;
  std::int32_t columns_ = 0;
  std::int32_t rows_ = 0;
  std::optional<CellImage> blocks_;
  bool keep_image_ = false;
  DrawnImage image_;
};

}  // namespace gq
