/*
 * Creates scene node animators with built-in default parameters, chosen by numeric type or by type
 * name. The name version only translates the name to a number and leaves the rest to the numeric
 * version, which also attaches the new animator to the target node. The type numbers double as
 * indexes into the name table, so the enumeration and the table must stay in the same order. The
 * scene manager is reached through a link object, while the cursor control is held by reference
 * count for the factory's lifetime.
 */
#include "scene/CDefaultSceneNodeAnimatorFactory.h"

#include "gui/ICursorControl.h"
#include "os.h"
#include "scene/CSceneManager.h"
#include "scene/CSceneNodeAnimatorCameraFPS.h"
#include "scene/CSceneNodeAnimatorCameraMaya.h"
#include "scene/CSceneNodeAnimatorCollisionResponse.h"
#include "scene/CSceneNodeAnimatorDeletion.h"
#include "scene/CSceneNodeAnimatorFlyCircle.h"
#include "scene/CSceneNodeAnimatorFlyStraight.h"
#include "scene/CSceneNodeAnimatorFollowSpline.h"
#include "scene/CSceneNodeAnimatorRotation.h"
#include "scene/CSceneNodeAnimatorTexture.h"

#include <cstring>

namespace zorvik::scene {

CDefaultSceneNodeAnimatorFactory::CDefaultSceneNodeAnimatorFactory(CSceneManager* manager,
                                                                   gui::ICursorControl* cursorControl)
    : m_managerLink(manager ? manager->getLink() : nullptr), m_cursorControl(cursorControl) {
    if (m_cursorControl) m_cursorControl->grab();
}

CDefaultSceneNodeAnimatorFactory::~CDefaultSceneNodeAnimatorFactory() {
    if (m_cursorControl) m_cursorControl->drop();
}

CSceneManager* CDefaultSceneNodeAnimatorFactory::getManager() const {
    // Read through the link at each call and not cached, so a manager pointer cleared in the link
    // shows up here as null.
    return m_managerLink ? m_managerLink->Manager : nullptr;
}

ISceneNodeAnimator* CDefaultSceneNodeAnimatorFactory::createAnimator(s32 type, ISceneNode* target) {
    // Read once, so the cases that need the current time work from the same value.
    const u32 now = os::Timer::getTime();
    ISceneNodeAnimator* animator = nullptr;

    switch (type) {
    case ESNAT_FLY_CIRCLE:
        animator = new CSceneNodeAnimatorFlyCircle(now, core::vector3df(0.f, 0.f, 0.f), 10.f, 0.001f,
                                                   core::vector3df(0.f, 1.f, 0.f));
        break;
    case ESNAT_FLY_STRAIGHT:
        animator = new CSceneNodeAnimatorFlyStraight(core::vector3df(0.f, 0.f, 0.f), core::vector3df(100.f, 100.f, 100.f),
                                                     10000, true, now);
        break;
    // The braces are required: points is initialised inside this case, and a jump to a later label
    // must not cross that initialisation.
    case ESNAT_FOLLOW_SPLINE: {
        core::array<core::vector3df> points;
        points.push_back(core::vector3df(0.f, 0.f, 0.f));
        points.push_back(core::vector3df(10.f, 5.f, 10.f));
        animator = new CSceneNodeAnimatorFollowSpline(0, points, 1.f, 0.5f);
        break;
    }
    case ESNAT_ROTATION:
        // The step of Euler angles (0.3, 0, 0) radians.
        animator = new CSceneNodeAnimatorRotation(now, eulerToQuaternion(0.3f, 0.f, 0.f));
        break;
    case ESNAT_TEXTURE:
        animator = new CSceneNodeAnimatorTexture(CSceneNodeAnimatorTexture::TextureList(), 250, true, now);
        break;
    case ESNAT_DELETION:
        // Passes an absolute time, 5000 past the current reading: created at 12000, the animator
        // receives 17000.
        animator = new CSceneNodeAnimatorDeletion(getManager(), now + 5000);
        break;
    case ESNAT_COLLISION_RESPONSE:
        // The one case that gives the target to the constructor too; it is still attached below
        // like the others.
        animator = new CSceneNodeAnimatorCollisionResponse(getManager(), nullptr, target, core::vector3df(30.f, 60.f, 30.f),
                                                           core::vector3df(0.f, -100.f, 0.f),
                                                           core::vector3df(0.f, 0.f, 0.f), 0.0005f);
        break;
    case ESNAT_CAMERA_FPS:
        animator = new CSceneNodeAnimatorCameraFPS(m_cursorControl, 100.f, 500.f, 0.f, nullptr, 0, false);
        break;
    case ESNAT_CAMERA_MAYA:
        animator = new CSceneNodeAnimatorCameraMaya(m_cursorControl, -1500.f, 200.f, 1500.f);
        break;
    default:
        // Leaves before the target is touched, so addAnimator below never receives a null animator
        // and an unhandled type does not alter the node.
        return nullptr;
    }

    // A null target is allowed: the animator is then returned without being attached to a node.
    if (target) target->addAnimator(animator);
    return animator;
}

ISceneNodeAnimator* CDefaultSceneNodeAnimatorFactory::createAnimator(const c8* typeName, ISceneNode* target) {
    // Stays in place for a null or unmatched name, and the numeric version then returns null.
    // Names are compared exactly, including case.
    s32 type = ESNAT_UNKNOWN;
    if (typeName) {
        for (s32 i = 0; i < ESNAT_COUNT; ++i) {
            if (std::strcmp(SceneNodeAnimatorTypeNames[i], typeName) == 0) {
                type = i;
                break;
            }
        }
    }
    return createAnimator(type, target);
}

u32 CDefaultSceneNodeAnimatorFactory::getCreatableAnimatorTypeCount() const { return ESNAT_COUNT; }

s32 CDefaultSceneNodeAnimatorFactory::getCreatableAnimatorType(u32 index) const {
    // Index and type are the same number within the range; an index at or past the count gives the
    // unknown type.
    return index < ESNAT_COUNT ? static_cast<s32>(index) : static_cast<s32>(ESNAT_UNKNOWN);
}

const c8* CDefaultSceneNodeAnimatorFactory::getCreatableAnimatorTypeNameByIndex(u32 index) const {
    return index < ESNAT_COUNT ? SceneNodeAnimatorTypeNames[index] : nullptr;
}

const c8* CDefaultSceneNodeAnimatorFactory::getCreatableAnimatorTypeName(s32 type) const {
    // The type is signed, so unlike the index lookup above it needs a lower bound too: -1 gives
    // null instead of reading before the table.
    return type >= 0 && type < ESNAT_COUNT ? SceneNodeAnimatorTypeNames[type] : nullptr;
}

} // namespace zorvik::scene
