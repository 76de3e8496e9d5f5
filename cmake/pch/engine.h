// Precompiled for the libraries built on the engine: the standard headers and the
// engine headers nearly every source reaches (math, strings, files, driver, scene).
#pragma once

#include "std.h"

#include <boost/intrusive_ptr.hpp>

#include "IAttributes.h"
#include "IFileSystem.h"
#include "IReadFile.h"
#include "os.h"
#include "zorvikMemory.h"
#include "zorvikString.h"
#include "zorvikTypes.h"
#include "scene/CSceneManager.h"
#include "video/CMaterial.h"
#include "video/IVideoDriver.h"
#include "video/ITexture.h"
