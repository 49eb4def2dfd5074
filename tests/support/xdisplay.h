// Tests of the real services that need an X display, with Qt on it: skipped without one.
// A fixture's own SetUp calls XDisplayTest::SetUp() first and returns when IsSkipped().
#pragma once

#include <QGuiApplication>
#include <gtest/gtest.h>

class XDisplayTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (qEnvironmentVariableIsEmpty("DISPLAY") ||
            QGuiApplication::platformName() != QLatin1String("xcb"))
            GTEST_SKIP() << "needs an X display and QT_QPA_PLATFORM=xcb";
    }
};
