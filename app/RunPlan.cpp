// SPDX-License-Identifier: MIT
#include "app/RunPlan.h"

#include <utility>

#include "engine/ToneLimits.h"
#include "platform/Exceptions.h"

namespace gq {

// Member order puts request_ before typed_, so typed_ copies the moved-in settings; the layout's
// tone is set before parsing so the parsed settings carry it.
RunPlan::RunPlan(MosaicRequest request) : request_(std::move(request)), typed_(request_.Run) {
  if (request_.ToneOfLayout) typed_.Tone.Mode = DefaultToneMode(typed_.Layout);
  try {
    // Only EConvertError sets the not-a-number flag; both kept failures are rethrown by Settings,
    // and other exceptions leave the constructor.
    parsed_.emplace(typed_);
  } catch (const EConvertError&) {
    not_a_number_ = true;
    failure_ = std::current_exception();
  } catch (const Exception&) {
    failure_ = std::current_exception();
  }
}

const ParsedSettings& RunPlan::Settings() const {
  // parsed_ is empty only when the constructor caught a failure, so failure_ is set here.
  if (!parsed_) std::rethrow_exception(failure_);
  return *parsed_;
}

namespace {

// Whether the plan's run measures ink at all.
bool NeedsInk(const RunPlan& plan) {
  const MosaicSettings& run = plan.Run();
  // The flowing layout's tone matches the ink of a line without a meter;
  // only its weights and fitted inks measure the glyphs.
  const bool planned = run.FitInk || run.Weighted();
  // For example, a Flow run with tone Auto and no weights or fitted ink needs no meter, while any
  // other layout with Auto does.
  return run.Layout == LayoutMode::Flow ? planned : run.Tone.Mode == ToneMode::Auto || planned;
}

}  // namespace

std::unique_ptr<InkMeter> InkFor(const RunPlan& plan, const TextLines& text) {
  if (!NeedsInk(plan)) return nullptr;
  const MosaicSettings& settings = *plan.Settings();
  return std::make_unique<InkMeter>(settings, plan.Request().Document,
                                    SampleGlyphs(settings, text));
}

InkMeter* KeptInkMeter::For(const RunPlan& plan, const TextLines& text) {
  if (!NeedsInk(plan)) return nullptr;
  const MosaicSettings& settings = *plan.Settings();
  std::vector<std::string> glyphs = SampleGlyphs(settings, text);
  const std::string& font = plan.Request().Document.FontName;
  if (!meter_ || font != font_ || settings.GridSize != grid_ || settings.Unicode != unicode_ ||
      glyphs != glyphs_) {
    // The old meter is freed before the new one is built, so two never live at once.
    meter_.reset();
    meter_ = std::make_unique<InkMeter>(settings, plan.Request().Document, glyphs);
    font_ = font;
    grid_ = settings.GridSize;
    unicode_ = settings.Unicode;
    glyphs_ = std::move(glyphs);
  }
  return meter_.get();
}

}  // namespace gq
