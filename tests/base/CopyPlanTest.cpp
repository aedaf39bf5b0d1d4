#include "base/CopyPlan.h"
#include <gtest/gtest.h>
TEST(CopyPlan, Placeholder) { EXPECT_EQ(base::PlanCopy(0, 0).parts, 1u); }
