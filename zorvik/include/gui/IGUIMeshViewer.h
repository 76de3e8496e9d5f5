// A framed rectangle showing an animated mesh drawn with a material.
#pragma once

#include "gui/IGUIElement.h"

#include <boost/intrusive_ptr.hpp>

namespace zorvik::scene {
class IAnimatedMesh;
}
namespace zorvik::video {
class CMaterial;
}

namespace zorvik::gui {

class IGUIMeshViewer : public IGUIElement {
public:
    using IGUIElement::IGUIElement;

    virtual void setMesh(const boost::intrusive_ptr<scene::IAnimatedMesh>& mesh) = 0;
    // Empty while none is set.
    virtual boost::intrusive_ptr<scene::IAnimatedMesh> getMesh() const = 0;
    virtual void setMaterial(const boost::intrusive_ptr<video::CMaterial>& material) = 0;
    virtual boost::intrusive_ptr<video::CMaterial> getMaterial() const = 0;
};

} // namespace zorvik::gui
