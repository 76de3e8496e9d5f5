// The material sharing of the game's clustered build: while the engine bakes a scene subtree,
// the clustering driver tells the callback about every batch material it makes; the first
// material seen for a sort key is kept, and afterwards every baked buffer whose material has
// that key draws with the kept one.
#pragma once

#include "video/CMaterial.h"
#include "video/CSpatialClusteringDriver.h"

#include <boost/intrusive_ptr.hpp>

#include <map>

class MaterialCallback : public zorvik::video::IBatchMaterialCallback {
public:
    using Map = std::map<zorvik::u64, boost::intrusive_ptr<zorvik::video::CMaterial>>;

    // Keeps kept under keyed's sort key unless a material is kept for that key already.
    void onMaterial(const boost::intrusive_ptr<zorvik::video::CMaterial>& kept,
                    const boost::intrusive_ptr<zorvik::video::CMaterial>& keyed) override;

    const Map& materials() const { return m_materials; }

private:
    Map m_materials;
};
