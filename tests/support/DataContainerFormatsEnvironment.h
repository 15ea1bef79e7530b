#pragma once
// The add-on data containers with the program's formats, comma text and log,
// as the program registers them at start: a test program that includes this
// header runs every test with them.

#include "importexport/DataContainerFormats.h"

#include <gtest/gtest.h>

namespace tb {

class TDataContainerFormatsEnvironment : public ::testing::Environment {
public:
    void SetUp() override { RegisterDataContainerFormats(); }
};

inline ::testing::Environment* const kDataContainerFormatsEnvironment =
    ::testing::AddGlobalTestEnvironment(new TDataContainerFormatsEnvironment);

}  // namespace tb
