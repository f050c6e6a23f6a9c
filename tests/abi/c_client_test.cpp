/*
 * Runs the C client checks and shows its last report on failure.
 */
#include <gtest/gtest.h>

#include "abi/c_client.h"

TEST(CClient, IncludesHeaderAndCallsExports) {
  char report[256];
  EXPECT_EQ(c_client_run(report, sizeof report), 0) << report;
}
