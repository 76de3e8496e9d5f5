// A scene node that casts stencil shadows of a mesh from the lights around it.
#pragma once

#include "CMatrix4.h"
#include "scene/IMesh.h"
#include "scene/ISceneNode.h"

namespace zorvik::io {
class IWriteFile;
}

namespace zorvik::scene {

class IShadowVolumeSceneNode : public ISceneNode {
public:
    explicit IShadowVolumeSceneNode(s32 id)
        : ISceneNode(id, core::vector3df(0.f, 0.f, 0.f), core::quaternion(), core::vector3df(1.f, 1.f, 1.f)) {}

    // Takes a reference on the mesh (null allowed) and releases the old one.
    virtual void setShadowMesh(IMesh* mesh) = 0;
    // Rebuilds the volumes for the current lights and mesh.
    virtual void updateShadowVolumes() = 0;
    virtual s32 getReservedShadowValue() = 0;
    // Writes the current volumes as an "STSV" block; returns the bytes written.
    virtual s32 writeStsvFile(const c8* fileName, bool write, const core::matrix4* fallback) = 0;

    bool isFirstPassOnly() const { return FirstPassOnly; }
    void setFirstPassOnly(bool on) { FirstPassOnly = on; }

protected:
    // Registers for the first shadow pass only.
    bool FirstPassOnly = false;
};

} // namespace zorvik::scene
