#include <gtest/gtest.h>

#include <vector>

#include "model/rtf_text.h"

namespace kelvra {

// Each step adds its units times the percent per unit, rounded with halves to even.
TEST(Progress, StepsRoundHalvesToEven) {
  TWPRTFText e;
  int host = 0;
  e.HostComponent = &host;
  std::vector<int> reports;
  e.OnSetGaugeValue = [&](void*, int percent) { reports.push_back(percent); };
  EXPECT_EQ(e.BeginProgress(8), 1);  // 12.5 percent per unit
  e.StepProgress(1);                 // 12.5 -> 12
  e.StepProgress(4);                 // 37.5 -> 38
  e.StepProgress(5);                 // 12.5 -> 12
  EXPECT_EQ(reports, (std::vector<int>{12, 50, 62}));
  e.EndProgress();

  reports.clear();
  EXPECT_EQ(e.BeginProgress(40), 1);  // 2.5 percent per unit; 1 / 2.5 rounds to 0, at least 1
  e.StepProgress(1);                  // 2.5 -> 2
  e.StepProgress(2);
  e.StepProgress(5);                  // 7.5 -> 8
  EXPECT_EQ(reports, (std::vector<int>{2, 4, 12}));
  e.ClearProgress();
}

TEST(Progress, NothingWhenOffOrWithoutEvent) {
  TWPRTFText e;
  EXPECT_EQ(e.BeginProgress(200), 1);  // no gauge event
  EXPECT_TRUE(e.ProgressStack.empty());
  std::vector<int> reports;
  e.OnSetGaugeValue = [&](void*, int percent) { reports.push_back(percent); };
  e.ProgressOff = 1;
  EXPECT_EQ(e.BeginProgress(200), 1);
  e.ClearProgress();
  EXPECT_TRUE(e.ProgressStack.empty());
  EXPECT_TRUE(reports.empty());
}

}  // namespace kelvra
