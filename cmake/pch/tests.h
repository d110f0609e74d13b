// What the test programs share on top of cmake/pch/core.h: gtest. Parsed once into
// one precompiled header that every test program reuses
// (cmake/Precompiled.cmake).
#pragma once

#include "cmake/pch/core.h"

#include <gtest/gtest.h>
