// SPDX-License-Identifier: MIT
// A request planned once for its run: what the run and the preview of the
// request take.
#pragma once

#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/MosaicRequest.h"
#include "engine/MosaicSettings.h"
#include "engine/TextLines.h"
#include "measures/InkMeter.h"

namespace gq {

// The request with its settings parsed into numbers once (their texts kept
// for the title) and the tone of its layout applied where the request
// leaves the tone to the layout. Settings that do not parse are kept as
// the failure to parse them, raised where the run needs the numbers.
class RunPlan {
 public:
  explicit RunPlan(MosaicRequest request);

  const MosaicRequest& Request() const { return request_; }
  // The settings the run takes: parsed where they parse, else as typed
  // (with the tone of the layout).
  const MosaicSettings& Run() const { return parsed_ ? **parsed_ : typed_; }
  // The parsed settings; raises the failure to parse them.
  const ParsedSettings& Settings() const;
  // The parsed settings, or none for settings that do not parse.
  const ParsedSettings* IfParsed() const { return parsed_ ? &*parsed_ : nullptr; }
  // Whether settings that do not parse failed on a text that is not a
  // number (EConvertError) rather than on the tone's limits.
  bool NotANumber() const { return not_a_number_; }

 private:
  MosaicRequest request_;
  MosaicSettings typed_;
  std::optional<ParsedSettings> parsed_;
  std::exception_ptr failure_;
  bool not_a_number_ = false;
};

// The ink of each size of the plan's document, for a tone stage that
// matches it, and of each character and weight, for weights and fitted
// inks; none for any other, and for a flowing run without weights or
// fitted inks, whose tone does not measure the ink. Raises the failure to parse the
// settings where it needs them.
std::unique_ptr<InkMeter> InkFor(const RunPlan& plan, const TextLines& text);

// The meter of the last run asked for, kept for the next run while what it
// measures stays the same: the font, the grid's pitch, the character code
// and the characters sampled from the text. For one thread, as the meter
// is; the previews of a window ask it one after another.
class KeptInkMeter {
 public:
  // InkFor's meter for the plan, or none where InkFor makes none; valid
  // until the next call.
  InkMeter* For(const RunPlan& plan, const TextLines& text);

 private:
  std::string font_;
  std::int32_t grid_ = 0;
  bool unicode_ = false;
  std::vector<std::string> glyphs_;
  std::unique_ptr<InkMeter> meter_;
};

}  // namespace gq
