// SPDX-License-Identifier: MIT
#include "app/RunPlan.h"

#include <utility>

#include "engine/ToneLimits.h"
#include "platform/Exceptions.h"

namespace gq {

RunPlan::RunPlan(MosaicRequest request) : request_(std::move(request)), typed_(request_.Run) {
  if (request_.ToneOfLayout) typed_.Tone.Mode = DefaultToneMode(typed_.Layout);
  try {
    parsed_.emplace(typed_);
  } catch (const EConvertError&) {
    not_a_number_ = true;
    failure_ = std::current_exception();
  } catch (const Exception&) {
    failure_ = std::current_exception();
  }
}

const ParsedSettings& RunPlan::Settings() const {
  if (!parsed_) std::rethrow_exception(failure_);
  return *parsed_;
}

std::unique_ptr<InkMeter> InkFor(const RunPlan& plan, const TextLines& text) {
  const MosaicSettings& run = plan.Run();
  // The flowing layout's tone matches the ink of a line without a meter;
  // only its weights and fitted inks measure the glyphs.
  const bool planned = run.FitInk || run.Weighted();
  if (run.Layout == LayoutMode::Flow ? !planned : run.Tone.Mode != ToneMode::Auto && !planned) {
    return nullptr;
  }
  const MosaicSettings& settings = *plan.Settings();
  return std::make_unique<InkMeter>(settings, plan.Request().Document,
                                    SampleGlyphs(settings, text));
}

}  // namespace gq
