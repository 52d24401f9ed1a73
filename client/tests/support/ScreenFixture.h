#pragma once

#include "support/ScreenHost.h"

#include <gtest/gtest.h>

// A test on a ScreenHost: the screen's whole surroundings, built before each test and torn down after.
class ScreenFixture : public ::testing::Test, public ScreenHost
{
  protected:
    void SetUp() override
    {
        QString error;
        ASSERT_TRUE(Init(&error)) << error.toStdString();
    }
    void TearDown() override { Shutdown(); }
};
