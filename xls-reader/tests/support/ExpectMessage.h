#pragma once

#include "core/Exception.h"

#include <QString>
#include <gtest/gtest.h>

// Runs `body` and checks that it raises platform::Exception with `message`.
#define EXPECT_XLS_MESSAGE(body, expected_)                                                                            \
    do {                                                                                                               \
        try {                                                                                                          \
            body;                                                                                                      \
            ADD_FAILURE() << "no exception, expected: " << QString(expected_).toStdString();                           \
        } catch (const platform::Exception& e_) {                                                                      \
            EXPECT_EQ(e_.message(), QString(expected_));                                                               \
        }                                                                                                              \
    } while (0)
