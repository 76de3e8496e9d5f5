// The models of the whole car catalogue: one box-and-wheel model per car file, sized from the
// car's drive data (wheelbase, track, wheel radius) and the description's "carModels" member,
// painted in the car's first paint preset. docs/car-models.md.
#pragma once

#include "CarPackWriter.h"
#include "cars/CarModelWriter.h"

#include <json/json.h>

#include <string>

namespace qxtools::cars {

// The model of catalogue car i (its pack file's base name, its drive data, its parameters).
// models: the description's "carModels" member (empty: the defaults).
bool carModelParamsOf(const CarFileContents& car, int i, const Json::Value& models, CarModelParams& out,
                      std::string* error);
// The four model variants of every car into modelDir, their body and rim images and the
// reflection images into textureDir.
bool writeCatalogueModels(const std::string& jsonPath, const std::string& modelDir, const std::string& textureDir,
                          std::string* error);

} // namespace qxtools::cars
