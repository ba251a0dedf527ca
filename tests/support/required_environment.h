// GoogleTest skips every test when a global environment fails to set up, and
// ctest counts a skipped test as no failure. A suite whose library or mode
// cannot start ends the run with a failure instead.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

class RequiredEnvironment : public ::testing::Environment
{
  public:
    void SetUp() final
    {
        start();
        if (::testing::Test::HasFatalFailure()) {
            std::fprintf(stderr, "the tests' environment did not start: no test ran\n");
            std::exit(EXIT_FAILURE);
        }
    }

  protected:
    virtual void start() = 0;
};
