// Creates scene nodes by four-character type id or by type name.
#pragma once

#include "IReferenceCounted.h"

namespace zorvik::scene {

class ISceneNode;

class ISceneNodeFactory : public virtual IReferenceCounted {
public:
    ~ISceneNodeFactory() override = default;
    // With a parent the node is added to it and the returned pointer is the parent's child;
    // without one the caller receives the creation reference. Null for an unknown kind.
    virtual ISceneNode* createSceneNode(u32 type, ISceneNode* parent) = 0;
    virtual ISceneNode* createSceneNode(const c8* typeName, ISceneNode* parent) = 0;
    virtual u32 getCreatableTypeCount() const = 0;
    virtual u32 getCreatableType(u32 index) const = 0;
    virtual const c8* getCreatableTypeNameByIndex(u32 index) const = 0;
    virtual const c8* getCreatableTypeName(u32 type) const = 0;
};

} // namespace zorvik::scene
