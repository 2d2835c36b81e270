// SPDX-License-Identifier: MIT
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "engine/GrayPicture.h"
#include "engine/InkResponse.h"
#include "engine/MosaicSettings.h"

namespace gq {

// A new gray value for each old one: what the size rule is given for each
// gray value of the picture.
using ToneTable = std::array<std::uint8_t, 256>;
// How many pixels of the picture have each gray value.
using GrayHistogram = std::array<std::uint64_t, 256>;

// Every gray value as it is.
ToneTable IdentityTone();

// The share of the pixels cut at each end by the stretch of "auto": a
// photo's few specular lights and deepest shadows would otherwise set its
// range, and with a dozen sizes each step counts. On the camera photographs
// of bench_likeness at 160 cells across, with the ink the font really
// gives, 2% each side is best at the initial numbers (correlation 0.960,
// SSIM 0.650, against 0.958 and 0.645 with 1%); beyond it both fall.
inline constexpr double kStretchCut = 0.02;
// The ink "auto" aims at for a gray value of darkness d (0 white, 1 black):
// the largest ink of the run times d to this power. Above 1 spends more of
// the sizes on the dark tones; 1.4 gave the best likeness on photos at 160
// cells across (correlation +0.006, SSIM +0.01 over 1).
inline constexpr double kDarknessPower = 1.4;

// The histogram stretched linearly so that the darkest and the lightest
// share cut of the pixels fall on 0 and 255; a picture whose values all lie
// within one gray value stays as it is.
ToneTable StretchTone(const GrayHistogram& histogram, double cut = kStretchCut);
// Histogram equalisation: each value to 255 times the share of the pixels
// darker than or as dark as it, counted from the darkest value present.
ToneTable EqualizeTone(const GrayHistogram& histogram);

// The four numbers, each a table of its own, applied in this order; their
// ranges are those of kToneLimits.
// Brightness: 255 * b / 100 added, clipped to 0..255.
ToneTable BrightnessTone(std::int32_t brightness);
// Contrast: a linear stretch about mid gray (127.5) by
// (100 + c) / 100 for c <= 0 (-100: every value mid gray) and by
// 100 / (100 - c) for c > 0, clipped; 100 is a step at mid gray, every
// value from 128 white and every other black.
ToneTable ContrastTone(std::int32_t contrast);
// Gamma: 255 * (v / 255)^(1 / gamma); above 1 lightens.
ToneTable GammaTone(double gamma);
// Threshold: every value at least this light becomes white (255).
ToneTable ThresholdTone(std::optional<std::int32_t> threshold);
// The four of the settings, one after the other.
ToneTable AdjustTone(const ToneSettings& tone);

// first, then second.
ToneTable Compose(const ToneTable& first, const ToneTable& second);

// The ink of a size guessed from the size alone, when the documents do not
// measure it: letters of font size s scattered over a grid of pitch g cover
// a share c * s^2 / g^2 of the paper, overlapping at random, so that
// 1 - exp(-c s^2 / g^2) of it is inked. c = 0.11 is what the initial text
// in DejaVu Sans covers of the s x s square, as rendered at 96 pixels per
// inch (sizes 3 to 24 on a grid of 6 fit within 0.10 to 0.12).
class EstimatedInk : public InkResponse {
 public:
  static constexpr double kCoverage = 0.11;
  explicit EstimatedInk(std::int32_t grid_size) : grid_(grid_size) {}
  double Ink(std::int32_t font_size) const override;

 private:
  std::int32_t grid_;
};

// For each gray value v, the gray value the size rule of the run is given
// so that the ink of its cell best matches v's darkness d = 1 - v / 255:
// ink_max * d^kDarknessPower, ink_max the largest ink any size of the run
// gives; none for white; monotonic. With Invert the darkness is taken the other way
// round, as the run shows the picture's light in ink. ink may be null: the
// estimate from the size alone. A rule without any size, or whose every
// value fails, leaves the values as they are.
ToneTable InkMatchTone(const MosaicSettings& parsed, const InkResponse* ink);

// The tone stage before the match to the ink: the mode, then the four
// numbers.
ToneTable BeforeMatchTone(const ToneSettings& tone, const GrayHistogram& histogram);

// The ink "auto" aims at in a flowing run for a gray value of darkness d:
// the largest ink of the run times d to this power. A character of size s
// inks about s^2 of its line over an advance of about s, so the ink per
// area of a line grows as the size; on the camera photographs of
// bench_flow, 1 looks most like them (correlation after a one-cell blur
// 0.880, against 0.868 with 1.2 and the grid's 1.4 without the widened
// spaces of RunTone::wanted).
inline constexpr double kFlowDarknessPower = 1.0;

// The match to the ink of a flowing run, whose characters are never smaller
// than smallest: each gray value v gets the value whose size (at least the
// smallest) comes nearest to largest * d^kFlowDarknessPower,
// d = 1 - v / 255, the largest with the mean of the random part. A value
// without a size sets the smallest, unless a threshold is set: then it is
// paper, and white (all the threshold leaves) is paper too. With Invert as
// InkMatchTone; a rule without any size leaves the values.
ToneTable FlowInkMatchTone(const MosaicSettings& parsed, std::int32_t smallest);

// The tone stage of a run.
struct RunTone {
  // Folded into the size rule.
  ToneTable table = IdentityTone();
  // For a flowing run under "auto", for each gray value the size whose ink
  // the tone asks for, largest * d^kFlowDarknessPower of the tone before the
  // match: below the smallest where the picture is lighter than the
  // smallest size can show.
  std::optional<std::array<double, 256>> wanted;
};

// The tone stage of the run (its numbers parsed) for the picture's
// histogram, in the run's layout: the mode, then the four numbers; for
// "auto" the stretch, the four numbers, and last the match to the ink, so
// that the numbers act on the tones the mosaic shows. The grid's match is
// to the ink of its cells (InkMatchTone, ink the measure of it or null for
// the estimate); the flowing layout's to the ink of a line, whose
// characters are never smaller than the smallest of FlowSizesOf
// (FlowInkMatchTone, with wanted), which the ink of the cells is not.
RunTone MakeTone(const MosaicSettings& parsed, const GrayHistogram& histogram,
                 const InkResponse* ink);
// The table of MakeTone.
ToneTable MakeToneTable(const MosaicSettings& parsed, const GrayHistogram& histogram,
                        const InkResponse* ink);

// Whether the tone stage of these settings reads the picture's histogram.
bool ToneNeedsHistogram(const ToneSettings& tone);
// The histogram of the picture, taken as a bitmap.
GrayHistogram HistogramOf(GrayPicture& picture);
// The tone stage of the run for the picture, taken as a bitmap: its
// histogram is read only when the mode needs it.
RunTone ToneOf(const MosaicSettings& parsed, GrayPicture& picture, const InkResponse* ink);

}  // namespace gq
