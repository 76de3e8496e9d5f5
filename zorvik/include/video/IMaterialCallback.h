// Told by the driver's setMaterial, while batching, about each material made current.
#pragma once

#include <boost/intrusive_ptr.hpp>

namespace zorvik::video {

class CMaterial;

class IMaterialCallback {
public:
    virtual ~IMaterialCallback() = default;
    // The material asked for and the batch material that will be committed; the callback may
    // replace the latter.
    virtual void onSetMaterial(CMaterial* material, boost::intrusive_ptr<CMaterial>& batchMaterial) = 0;
};

} // namespace zorvik::video
