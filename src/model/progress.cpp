// The nested progress stack: each step maps its own work units onto the share of the percent
// range its enclosing step gave it, so nested operations report one rising percent value.
#include <algorithm>
#include <cstdint>

#include "model/rtf_text.h"
#include "platform/win_math.h"

namespace kelvra {

// Returns how many units should pass between StepProgress calls: 1 when progress is off or the
// stack could not grow, -1 for a step without units.
int32_t TWPRTFText::BeginProgress(int32_t units) {
  if (ProgressOff || !OnSetGaugeValue) return 1;
  TProgressStep step{};
  step.Share = 100;
  step.Units = units;
  step.LastPosition = 0;
  if (!ProgressStack.empty()) {
    const TProgressStep& outer = ProgressStack.back();
    step.CurrentPercent = outer.CurrentPercent;
    // The new step runs from the outer step's current percent to the outer's share of what
    // remains: current 20, end 80 and share 50 give an end of 20 + 50 * 60 / 100 = 50.
    if (outer.Share >= 100) step.EndPercent = outer.EndPercent;
    else if (outer.Share <= 0) step.EndPercent = outer.CurrentPercent;
    else step.EndPercent = outer.CurrentPercent + outer.Share * (outer.EndPercent - outer.CurrentPercent) / 100;
  } else {
    step.CurrentPercent = 0;
    step.EndPercent = 100;
  }
  if (units > 0) {
    step.PercentPerUnit = static_cast<float>(step.EndPercent - step.CurrentPercent) / static_cast<float>(units);
    // Granularity is units per percent: 1000 units over 100 percent is 0.1 percent per unit, so
    // 10.
    int64_t granularity = step.PercentPerUnit > 0 ? Round(1.0 / step.PercentPerUnit) : 1;
    step.Granularity = static_cast<int32_t>(std::clamp<int64_t>(granularity, 1, INT32_MAX));
  } else {
    step.PercentPerUnit = 0;
    step.Granularity = -1;
  }
  try {
    ProgressStack.push_back(step);
  } catch (...) {
    return 1;
  }
  return step.Granularity;
}

void TWPRTFText::SetProgressShare(int32_t percent) {
  if (ProgressOff || !OnSetGaugeValue || ProgressStack.empty()) return;
  ProgressStack.back().Share = percent;
}

void TWPRTFText::StepProgress(int32_t position) {
  if (ProgressOff || !OnSetGaugeValue || ProgressStack.empty()) return;
  TProgressStep& step = ProgressStack.back();
  // A step without units (granularity -1) never moves.
  if (step.Granularity < 0 || position - step.LastPosition < step.Granularity) return;
  if (step.CurrentPercent < step.EndPercent) {
    const int32_t before = step.CurrentPercent;
    step.CurrentPercent += static_cast<int32_t>(
        Round(static_cast<double>(position - step.LastPosition) * static_cast<double>(step.PercentPerUnit)));
    // The gauge is called only when the rounded percent changed and no host is loading.
    if (step.CurrentPercent != before && HostComponent && !HostLoading) OnSetGaugeValue(HostComponent, step.CurrentPercent);
  }
  step.LastPosition = position;
}

void TWPRTFText::EndProgress() {
  if (ProgressOff || !OnSetGaugeValue || ProgressStack.empty()) return;
  const int32_t end = ProgressStack.back().EndPercent;
  ProgressStack.pop_back();
  if (!HostLoading) {
    ReportProgress(end);
    // When the outermost step ends, the gauge shows its end percent and then returns to 0.
    if (ProgressStack.empty()) ReportProgress(0);
  }
}

void TWPRTFText::ClearProgress() {
  if (ProgressOff || !OnSetGaugeValue) return;
  ProgressStack.clear();
  ReportProgress(0);
}

void TWPRTFText::ReportProgress(int32_t percent) {
  if (OnSetGaugeValue) OnSetGaugeValue(HostComponent, percent);
}

}  // namespace kelvra
