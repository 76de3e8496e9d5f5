// Precompiled for the test executables: the engine set, the test frameworks and the
// engine classes most suites set up (null driver, cameras, attributes).
#pragma once

#include "engine.h"

#include <chrono>
#include <filesystem>
#include <random>
#include <set>
#include <thread>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "CAttributes.h"
#include "scene/CCameraSceneNode.h"
#include "video/CNullDriver.h"
#include "support/TestSupport.h"
