// A pass that draws the view-pass entries once per view, each through its camera with a mirrored
// projection, before the ordinary lists.
#pragma once

#include "IReferenceCounted.h"
#include "scene/ICameraSceneNode.h"
#include "video/SColor.h"

#include <boost/intrusive_ptr.hpp>

namespace zorvik::video {
class IVideoDriver;
}

namespace zorvik::scene {

class IViewPass : public virtual IReferenceCounted {
public:
    ~IViewPass() override = default;

    virtual s32 getViewCount() = 0;
    // Prepares view index (from 0 to getViewCount() - 1).
    virtual void setView(s32 index) = 0;
    virtual void begin(video::IVideoDriver* driver) = 0;
    virtual void beginView(video::IVideoDriver* driver) = 0;
    virtual void endView(video::IVideoDriver* driver) = 0;

    // The camera the views are seen through (counted); a pass without one is skipped.
    ICameraSceneNode* getCamera() const { return Camera.get(); }
    void setCamera(ICameraSceneNode* camera) { Camera = camera; }
    video::SColor getClearColor() const { return ClearColor; }
    void setClearColor(video::SColor color) { ClearColor = color; }

protected:
    boost::intrusive_ptr<ICameraSceneNode> Camera;
    video::SColor ClearColor;
};

} // namespace zorvik::scene
