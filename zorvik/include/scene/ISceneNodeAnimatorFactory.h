// Creates scene node animators by type number or by type name.
#pragma once

#include "IReferenceCounted.h"

namespace zorvik::scene {

class ISceneNode;
class ISceneNodeAnimator;

class ISceneNodeAnimatorFactory : public virtual IReferenceCounted {
public:
    ~ISceneNodeAnimatorFactory() override = default;
    // The caller receives the creation reference; with a target the animator is also added to it.
    virtual ISceneNodeAnimator* createAnimator(s32 type, ISceneNode* target) = 0;
    virtual ISceneNodeAnimator* createAnimator(const c8* typeName, ISceneNode* target) = 0;
    virtual u32 getCreatableAnimatorTypeCount() const = 0;
    virtual s32 getCreatableAnimatorType(u32 index) const = 0;
    virtual const c8* getCreatableAnimatorTypeNameByIndex(u32 index) const = 0;
    virtual const c8* getCreatableAnimatorTypeName(s32 type) const = 0;
};

} // namespace zorvik::scene
