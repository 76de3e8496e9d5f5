/*
 * Copies a record's ids, user text and index into a source description, and clones nodes by
 * running cloneMembers first, then copying Box, Source and AnimatedValue across.
 */
#include "collada/CSceneNode.h"

namespace zorvik::collada {

void SSceneNodeSource::assign(const SSceneNodeRecord& record, s32 index) {
    Uid = record.Uid.c_str();
    Sid = record.Sid.c_str();
    UserText = record.UserText.c_str();
    HasUserText = record.HasUserText;
    RecordIndex = index;
}

CSceneNode::CSceneNode() : scene::CEmptySceneNode(-1) {}

scene::ISceneNode* CSceneNode::clone() {
    CSceneNode* copy = new CSceneNode();
    copy->cloneMembers(this);
    copy->Box = Box;
    copy->Source = Source;
    copy->AnimatedValue = AnimatedValue;
    return copy;
}

} // namespace zorvik::collada
