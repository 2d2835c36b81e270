// SPDX-License-Identifier: MIT
#include "measures/Likeness.h"

#include <algorithm>
#include <cmath>

#include "documents/CairoSurface.h"
#include "documents/DocumentMeasure.h"
#include "engine/FlowLayout.h"

namespace gq {

// Scales each byte by 1/255, so 0 becomes black 0.0 and 255 white 1.0. Only as many values are
// copied as both the image and the span hold: a short span leaves the remaining cells at 0, and
// extra bytes are ignored.
CellImage CellImageOfGray(std::span<const std::uint8_t> gray, std::int32_t width,
                          std::int32_t height) {
  CellImage image(width, height);
  for (std::size_t i = 0; i < image.values.size() && i < gray.size(); ++i) {
    image.values[i] = gray[i] / 255.0;
  }
  return image;
}

// Block i spans [a, b) = [origin + i pitch, origin + (i + 1) pitch). Each pixel j it overlaps gets
// the overlapping length divided by pitch, and inside[i] sums those shares. For example, with
// origin 1.5 and pitch 2, block 0 spans [1.5, 3.5): pixel 1 gets 0.25, pixel 2 gets 0.5, pixel 3
// gets 0.25, and inside is 1.0.
std::vector<BlockAverager::Weight> BlockAverager::Weights(double origin, double pitch,
                                                          std::int32_t blocks, std::int32_t pixels,
                                                          std::vector<double>& inside) {
  std::vector<Weight> weights;
  inside.assign(static_cast<std::size_t>(std::max(blocks, 0)), 0.0);
  for (std::int32_t i = 0; i < blocks; ++i) {
    const double a = origin + i * pitch, b = a + pitch;
    // Clipping to pixels 0 up to the picture's width leaves a block that sticks out with an inside
    // share below 1, which Means fills with paper.
    const auto first = static_cast<std::int32_t>(std::max(0.0, std::floor(a)));
    const auto end = static_cast<std::int32_t>(std::min<double>(pixels, std::ceil(b)));
    for (std::int32_t j = first; j < end; ++j) {
      const double w = std::max(0.0, std::min(b, j + 1.0) - std::max(a, double(j))) / pitch;
      // A pixel that only touches a block's edge adds nothing and is kept out of the lists.
      if (w <= 0) continue;
      weights.push_back({j, i, w});
      inside[static_cast<std::size_t>(i)] += w;
    }
  }
  return weights;
}

// Negative sizes are clamped to 0 so every vector is sized empty. The initialiser order follows
// the declarations: inside_x_ and inside_y_ exist before across_ and down_, so Weights can assign
// into them.
BlockAverager::BlockAverager(std::int32_t pixel_width, std::int32_t pixel_height, double origin,
                             double pitch, std::int32_t columns, std::int32_t rows)
    : pixel_width_(std::max(pixel_width, 0)),
      columns_(std::max(columns, 0)),
      rows_(std::max(rows, 0)),
      across_(Weights(origin, pitch, columns_, pixel_width_, inside_x_)),
      down_(Weights(origin, pitch, rows_, std::max(pixel_height, 0), inside_y_)),
      sums_(static_cast<std::size_t>(columns_) * static_cast<std::size_t>(rows_), 0.0),
      row_(static_cast<std::size_t>(columns_), 0.0) {
  // After sorting by pixel row, each row's vertical weights are contiguous; the stable sort keeps
  // them in block order within a row.
  std::stable_sort(down_.begin(), down_.end(),
                   [](const Weight& a, const Weight& b) { return a.pixel < b.pixel; });
  // This is a counting pass and a prefix sum: row y's weights occupy down_[down_begin_[y],
  // down_begin_[y + 1]). For example, row 0 with one weight and row 1 with two give counts 0, 1, 2
  // and offsets 0, 1, 3.
  down_begin_.assign(static_cast<std::size_t>(std::max(pixel_height, 0)) + 1, 0);
  for (const Weight& w : down_) ++down_begin_[static_cast<std::size_t>(w.pixel) + 1];
  for (std::size_t y = 1; y < down_begin_.size(); ++y) down_begin_[y] += down_begin_[y - 1];
}

// The average is separable. The row is first weighted across into row_, one value per block
// column, and then added into every block row that this pixel row touches, times its vertical
// weight. Rows outside the picture, or under no block, return early. gray must hold at least every
// pixel that across_ indexes.
void BlockAverager::AddRow(std::int32_t y, const std::uint8_t* gray) {
  if (y < 0 || static_cast<std::size_t>(y) + 1 >= down_begin_.size()) return;
  const std::size_t begin = down_begin_[static_cast<std::size_t>(y)];
  const std::size_t end = down_begin_[static_cast<std::size_t>(y) + 1];
  if (begin == end) return;
  std::fill(row_.begin(), row_.end(), 0.0);
  for (const Weight& w : across_)
    row_[static_cast<std::size_t>(w.block)] += w.weight * gray[w.pixel];
  for (std::size_t k = begin; k < end; ++k) {
    double* sums = sums_.data() + static_cast<std::size_t>(down_[k].block) * columns_;
    const double weight = down_[k].weight;
    for (std::int32_t c = 0; c < columns_; ++c)
      sums[c] += weight * row_[static_cast<std::size_t>(c)];
  }
}

// sums_ holds gray values (0 to 255) weighted by area share, so dividing by 255 gives the covered
// part's mean. The uncovered share, 1 - inside, is added as white paper. For example, a block half
// outside the picture whose inside half is black gives 0 + 0.5 = 0.5. The clamp absorbs rounding.
CellImage BlockAverager::Means() const {
  CellImage means(columns_, rows_);
  for (std::int32_t r = 0; r < rows_; ++r) {
    for (std::int32_t c = 0; c < columns_; ++c) {
      const double inside =
          inside_y_[static_cast<std::size_t>(r)] * inside_x_[static_cast<std::size_t>(c)];
      const double mean =
          sums_[static_cast<std::size_t>(r) * columns_ + static_cast<std::size_t>(c)] / 255.0 +
          (1.0 - inside);
      means.At(c, r) = std::clamp(mean, 0.0, 1.0);
    }
  }
  return means;
}

namespace {

// Taps are sampled at whole offsets and normalised to sum 1, so a flat image stays flat. For
// example, sigma 1 with radius 4 gives 9 taps.
std::vector<double> GaussianKernel(double sigma, int radius) {
  std::vector<double> k(static_cast<std::size_t>(2 * radius + 1));
  double sum = 0;
  for (int i = -radius; i <= radius; ++i) {
    const double v = std::exp(-0.5 * (i / sigma) * (i / sigma));
    k[static_cast<std::size_t>(i + radius)] = v;
    sum += v;
  }
  for (double& v : k) v /= sum;
  return k;
}

// The image filtered by the kernel down and across, over the positions where
// the kernel lies wholly inside: (width - 2 radius) x (height - 2 radius).
CellImage FilterValid(const CellImage& in, const std::vector<double>& k) {
  // The vertical pass runs over the full width, and the horizontal pass then trims radius columns
  // from each side. An input no larger than the kernel gives an empty image.
  const int radius = static_cast<int>(k.size() / 2);
  const std::int32_t w = in.width - 2 * radius, h = in.height - 2 * radius;
  if (w <= 0 || h <= 0) return {};
  CellImage down(in.width, h);
  for (std::int32_t y = 0; y < h; ++y) {
    for (std::int32_t x = 0; x < in.width; ++x) {
      double sum = 0;
      for (std::size_t i = 0; i < k.size(); ++i)
        sum += k[i] * in.At(x, y + static_cast<std::int32_t>(i));
      down.At(x, y) = sum;
    }
  }
  CellImage out(w, h);
  for (std::int32_t y = 0; y < h; ++y) {
    for (std::int32_t x = 0; x < w; ++x) {
      double sum = 0;
      for (std::size_t i = 0; i < k.size(); ++i)
        sum += k[i] * down.At(x + static_cast<std::int32_t>(i), y);
      out.At(x, y) = sum;
    }
  }
  return out;
}

// An empty vector gives NaN, not a division by zero.
double Mean(const std::vector<double>& v) {
  double sum = 0;
  for (double x : v) sum += x;
  return v.empty() ? LikenessFigures::kNone : sum / static_cast<double>(v.size());
}

}  // namespace

// The radius is round(4 sigma); for example, sigma 1 gives 4, so the padded image is (width + 8) x
// (height + 8), and FilterValid trims it back to the original size. An empty image is returned as
// it is.
CellImage GaussianBlur(const CellImage& image, double sigma) {
  const int radius = static_cast<int>(4 * sigma + 0.5);
  if (image.width <= 0 || image.height <= 0) return image;
  // The image with its edges extended by the radius.
  CellImage padded(image.width + 2 * radius, image.height + 2 * radius);
  for (std::int32_t y = 0; y < padded.height; ++y) {
    // Clamping the source row and column repeats the edge pixels outward, so the border is not
    // darkened by zeros.
    const std::int32_t sy = std::clamp(y - radius, 0, image.height - 1);
    for (std::int32_t x = 0; x < padded.width; ++x) {
      padded.At(x, y) = image.At(std::clamp(x - radius, 0, image.width - 1), sy);
    }
  }
  return FilterValid(padded, GaussianKernel(sigma, radius));
}

// Uses sums of centred products. It returns NaN when the sizes differ, when the images are empty,
// or when either has zero variance (which would otherwise divide by zero). Otherwise the result
// lies between -1 and 1.
double Correlation(const CellImage& a, const CellImage& b) {
  if (a.values.size() != b.values.size() || a.values.empty()) return LikenessFigures::kNone;
  const double ma = Mean(a.values), mb = Mean(b.values);
  double sab = 0, saa = 0, sbb = 0;
  for (std::size_t i = 0; i < a.values.size(); ++i) {
    const double da = a.values[i] - ma, db = b.values[i] - mb;
    sab += da * db;
    saa += da * da;
    sbb += db * db;
  }
  if (saa <= 0 || sbb <= 0) return LikenessFigures::kNone;
  return sab / std::sqrt(saa * sbb);
}

double StructuralSimilarity(const CellImage& x, const CellImage& y) {
  if (x.width != y.width || x.height != y.height) return LikenessFigures::kNone;
  // These are (K1 L)² and (K2 L)² with range L = 1; they keep the ratio finite where the means or
  // variances are near 0.
  const double c1 = 0.01 * 0.01, c2 = 0.03 * 0.03;
  const std::vector<double> k = GaussianKernel(1.5, 5);
  const int radius = static_cast<int>(k.size() / 2);
  const std::int32_t w = x.width - 2 * radius, h = x.height - 2 * radius;
  if (w <= 0 || h <= 0) return LikenessFigures::kNone;
  // The five filtered images of x, y, x², y² and xy, as FilterValid makes
  // them, one row at a time: filtered down into a row of each, then across.
  // The sums are those of whole images, in the same order.
  constexpr int kImages = 5;
  // Five row buffers replace five whole filtered images. For each output row r, the vertical pass
  // reads rows r to r + 10 of both inputs, and the horizontal pass then filters those buffers.
  // This keeps the same summation order as FilterValid.
  std::vector<double> down(static_cast<std::size_t>(kImages) * static_cast<std::size_t>(x.width));
  const auto row = [&](int image) {
    return down.data() + static_cast<std::size_t>(image) * static_cast<std::size_t>(x.width);
  };
  double sum = 0;
  for (std::int32_t r = 0; r < h; ++r) {
    for (std::int32_t c = 0; c < x.width; ++c) {
      double sx = 0, sy = 0, sxx = 0, syy = 0, sxy = 0;
      for (std::size_t i = 0; i < k.size(); ++i) {
        const double a = x.At(c, r + static_cast<std::int32_t>(i));
        const double b = y.At(c, r + static_cast<std::int32_t>(i));
        sx += k[i] * a;
        sy += k[i] * b;
        sxx += k[i] * (a * a);
        syy += k[i] * (b * b);
        sxy += k[i] * (a * b);
      }
      const auto at = static_cast<std::size_t>(c);
      row(0)[at] = sx;
      row(1)[at] = sy;
      row(2)[at] = sxx;
      row(3)[at] = syy;
      row(4)[at] = sxy;
    }
    for (std::int32_t c = 0; c < w; ++c) {
      double f[kImages] = {0, 0, 0, 0, 0};
      for (int m = 0; m < kImages; ++m) {
        const double* d = row(m) + c;
        for (std::size_t i = 0; i < k.size(); ++i) f[m] += k[i] * d[i];
      }
      const double a = f[0], b = f[1];
      // E[x²] - a² and E[xy] - ab give the local variances and covariance from the filtered
      // moments.
      const double vxx = f[2] - a * a, vyy = f[3] - b * b, vxy = f[4] - a * b;
      // This is the structural similarity at one window position. Identical windows give exactly
      // 1; the mean over all w x h positions is returned.
      sum += ((2 * a * b + c1) * (2 * vxy + c2)) / ((a * a + b * b + c1) * (vxx + vyy + c2));
    }
  }
  return sum / (static_cast<double>(w) * static_cast<double>(h));
}

// Mismatched sizes or an empty render give figures that are all NaN. The ink range comes from the
// unblurred block means, while both images are blurred by one cell (the default sigma) before they
// are compared.
LikenessFigures CompareLikeness(const CellImage& blocks, const CellImage& picture) {
  LikenessFigures figures;
  if (blocks.values.empty() || blocks.width != picture.width || blocks.height != picture.height) {
    return figures;
  }
  const auto [low, high] = std::minmax_element(blocks.values.begin(), blocks.values.end());
  figures.ink_min = *low;
  figures.ink_max = *high;
  const CellImage seen = GaussianBlur(blocks), shown = GaussianBlur(picture);
  figures.correlation = Correlation(seen, shown);
  figures.ssim = StructuralSimilarity(seen, shown);
  return figures;
}

namespace {

// The PNG document of the description at 96 pixels per inch without a
// sheet: its font and its colours.
DocumentDescription OnScreen(const DocumentDescription& document) {
  // Starts from a default description, so every field except font and colours keeps its default,
  // including the format and the resolution.
  DocumentDescription png;
  png.Path.clear();
  png.Format = DocumentFormat::Png;
  png.FontName = document.FontName;
  png.Background = document.Background;
  png.Foreground = document.Foreground;
  return png;
}

}  // namespace

// drawing_ is built from document_, which is declared before it and so already set.
LikenessRender::LikenessRender(const DocumentDescription& document)
    : document_(OnScreen(document)), drawing_(MakeKeptPngDocument(document_)) {}

LikenessRender::~LikenessRender() = default;

// Clearing the previous run's blocks and image here means a run whose End finds no pixels leaves
// Blocks() empty.
void LikenessRender::Begin(const MosaicSettings& settings) {
  blocks_.reset();
  image_ = DrawnImage{};
  columns_ = rows_ = 0;
  settings_ = settings;
  drawing_->Begin(settings);
}

void LikenessRender::Page(const RunPage& page) {
  if (page.flow) {
    FlowPage(page);
  } else {
    GridPage(page);
  }
}

// Counts the whole cells that fit inside the margins, truncating. For example, width 1000, margin
// 20 and pitch 12 give 960 / 12 = 80 columns. A non-positive pitch returns before dividing, and a
// page with no whole cell is not drawn.
void LikenessRender::FlowPage(const RunPage& page) {
  const std::int64_t pitch = settings_.GridSize;
  const std::int64_t margin = FlowMargin(settings_);
  if (pitch <= 0) return;
  columns_ = static_cast<std::int32_t>((page.width - 2 * margin) / pitch);
  rows_ = static_cast<std::int32_t>((page.height - 2 * margin) / pitch);
  origin_ = static_cast<double>(margin);
  if (columns_ <= 0 || rows_ <= 0) return;
  drawing_->Page(page);
}

std::shared_ptr<PixelStore> MakePixelStore() { return std::make_shared<PixelStore>(); }

// This builds a new drawing document that has had no Begin, so it belongs between runs.
void LikenessRender::KeepPixelsIn(PixelStore* store) {
  drawing_ = MakeKeptPngDocument(document_, store);
}

void LikenessRender::FollowMeasure(const DocumentMeasure* measure) { followed_ = measure; }

// The shaped line is used only when the run has a baseline, the followed measure has a shaper, and
// the run is not coloured; every other run is laid out as usual.
void LikenessRender::PutRun(const CellRun& run) {
  const FlowShaper* followed = followed_ ? followed_->Shaper() : nullptr;
  if (run.baseline && followed && !settings_.Colour) {
    drawing_->PutShaped(run, *followed);
    return;
  }
  drawing_->PutRun(run);
}

// The document leaves a page larger than an image may be undrawn.
void LikenessRender::GridPage(const RunPage& page) {
  columns_ = page.columns;
  rows_ = page.rows;
  // The grid's first block starts one and a half pitches in; for example, pitch 10 puts it at
  // pixel 15.
  origin_ = 1.5 * settings_.GridSize;
  if (settings_.GridSize <= 0 || columns_ <= 0 || rows_ <= 0) return;
  drawing_->Page(page);
}

// With no pixels drawn, blocks_ stays empty from Begin. Each pixel is read as a 32-bit word with
// red in bits 16 to 23, green in 8 to 15 and blue in 0 to 7, and its gray uses GrayOf's weights
// with rounding; for example, white gives (255000 + 500) / 1000 = 255.
void LikenessRender::End() {
  drawing_->End();
  DrawnImage drawn = drawing_->TakeImage();
  if (!drawn.pixels) return;
  const int width = drawn.width;
  const int height = drawn.height;
  const int stride = drawn.stride;
  const unsigned char* data = drawn.pixels.get();
  const double pitch = settings_.GridSize;
  const double origin = origin_;
  BlockAverager blocks(width, height, origin, pitch, columns_, rows_);
  // Only the rows and columns the blocks cover are turned to gray.
  const int first = std::clamp(static_cast<int>(std::floor(origin)), 0, height);
  // end is clamped to no less than first, so the loop never runs backwards; rows outside the
  // blocks are never converted.
  const int end = std::clamp(static_cast<int>(std::ceil(origin + rows_ * pitch)), first, height);
  const int used = std::clamp(static_cast<int>(std::ceil(origin + columns_ * pitch)), 0, width);
  // Columns past `used` keep the initial 255, but they lie beyond every block, so AddRow never
  // reads them.
  std::vector<std::uint8_t> gray(static_cast<std::size_t>(width), 255);
  for (int y = first; y < end; ++y) {
    const auto* pixels = reinterpret_cast<const std::uint32_t*>(data + std::ptrdiff_t{y} * stride);
    for (int x = 0; x < used; ++x) {
      const std::uint32_t p = pixels[x];
      gray[static_cast<std::size_t>(x)] = static_cast<std::uint8_t>(
          (299 * (p >> 16 & 0xFF) + 587 * (p >> 8 & 0xFF) + 114 * (p & 0xFF) + 500) / 1000);
    }
    blocks.AddRow(y, gray.data());
  }
  // The image is moved only after the loop, because data points into its pixels.
  if (keep_image_) image_ = std::move(drawn);
  blocks_ = blocks.Means();
}

void LikenessRender::Abandon() noexcept { drawing_->Abandon(); }

}  // namespace gq
