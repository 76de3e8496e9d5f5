/*
 * Moves a scene node through a world of triangles: each frame it takes the displacement the node
 * got since the last frame, adds a gravity push and asks the scene collision manager where an
 * ellipsoid can really go. The displacement is the node's position minus LastPosition, so the node
 * has to be moved before animateNode runs, and LastPosition is refreshed at its end. Falling and
 * FallStartTime carry a fall from frame to frame. The world selector is held by a counted
 * reference.
 */
#include "scene/CSceneNodeAnimatorCollisionResponse.h"

#include "IAttributes.h"
#include "os.h"
#include "scene/CSceneCollisionManager.h"
#include "scene/CSceneManager.h"
#include "scene/ICameraSceneNode.h"
#include "scene/ITriangleSelector.h"

namespace zorvik::scene {

CSceneNodeAnimatorCollisionResponse::CSceneNodeAnimatorCollisionResponse(
    CSceneManager* manager, ITriangleSelector* world, ISceneNode* node, const core::vector3df& ellipsoidRadius,
    const core::vector3df& gravity, const core::vector3df& ellipsoidTranslation, f32 slidingSpeed)
    : Radius(ellipsoidRadius), Gravity(gravity * 0.001f), Translation(ellipsoidTranslation), World(world),
      Object(node), ManagerLink(manager ? manager->getLink() : nullptr), SlidingSpeed(slidingSpeed) {
    if (World) World->grab();
    if (Object) {
        LastPosition = Object->getPosition();
        IsCamera = Object->getType() == ESNT_CAMERA;
    }
    restartTiming();
}

CSceneNodeAnimatorCollisionResponse::~CSceneNodeAnimatorCollisionResponse() {
    if (World) World->drop();
}

// LastTime and FallStartTime are later subtracted from timeMs, so animateNode must be given times
// of the same clock as os::Timer.
void CSceneNodeAnimatorCollisionResponse::restartTiming() {
    LastTime = os::Timer::getTime();
    FallStartTime = LastTime;
}

// Null when no manager was given or the link has lost its manager, so callers test the result.
CSceneManager* CSceneNodeAnimatorCollisionResponse::getSceneManager() const {
    return ManagerLink ? ManagerLink->Manager : nullptr;
}

void CSceneNodeAnimatorCollisionResponse::setWorld(ITriangleSelector* world) {
    Falling = false;
    restartTiming();
    // Grabbing before dropping keeps the selector alive when the old and the new one are the same
    // object.
    if (world) world->grab();
    if (World) World->drop();
    World = world;
}

void CSceneNodeAnimatorCollisionResponse::animateNode(ISceneNode* node, u32 timeMs) {
    if (node != Object) {
        // A new node restarts the tracking; it does not move in this frame.
        Object = node;
        if (node) {
            LastPosition = node->getPosition();
            IsCamera = node->getType() == ESNT_CAMERA;
        }
        restartTiming();
        return;
    }
    if (!node || !World) return;
    CSceneManager* manager = getSceneManager();
    CSceneCollisionManager* collision = manager ? manager->getSceneCollisionManager() : nullptr;
    if (!collision) return;

    const u32 previousTime = LastTime;
    LastTime = timeMs;

    const core::vector3df position = node->getPosition();
    const core::vector3df velocity = position - LastPosition;

    // While falling the push grows with the fall's duration; the product is taken in 64 bits so
    // that a long fall cannot wrap round to a small push.
    f32 factor = 1.f;
    // With a fall of 500 ms and a frame of 20 ms the factor is 10000, so a Gravity stored as -0.01
    // gives a step of -100. Outside a fall the factor stays 1, which still hands the query a small
    // push.
    if (Falling)
        factor = static_cast<f32>(static_cast<u64>(timeMs - FallStartTime) * static_cast<u64>(timeMs - previousTime));
    const core::vector3df gravityStep = Gravity * factor;

    const core::vector3df move = velocity + gravityStep;
    if (move != core::vector3df(0.f, 0.f, 0.f)) {
        core::triangle3df scratch;
        bool queryFalling = false;
        // The query works on the ellipsoid's centre, so Translation is taken off here and added
        // back to the result.
        const core::vector3df result = collision->getCollisionResultPosition(
            World, LastPosition - Translation, Radius, velocity, scratch, queryFalling, SlidingSpeed, gravityStep);
        const core::vector3df newPosition = result + Translation;

        if (queryFalling) {
            // The start time is set on the change into a fall, not on later frames, or the push
            // would stop growing.
            if (!Falling) FallStartTime = timeMs;
            Falling = true;
        } else {
            Falling = false;
        }
        node->setPosition(newPosition);
    }

    if (AnimateCameraTarget && IsCamera) {
        if (auto* camera = dynamic_cast<ICameraSceneNode*>(node)) {
            // The target gets just the part that the collision changed: if the node wanted to move
            // 5 and moved 3, the target shifts by -2.
            const core::vector3df correction = (node->getPosition() - LastPosition) - velocity;
            camera->setTarget(camera->getTarget() + correction);
        }
    }
    // Read back from the node because the move above may have been skipped.
    LastPosition = node->getPosition();
}

ISceneNodeAnimator* CSceneNodeAnimatorCollisionResponse::clone() {
    // The constructor scales gravity by 0.001, so the stored value is scaled back first.
    return new CSceneNodeAnimatorCollisionResponse(getSceneManager(), World, Object, Radius, Gravity * 1000.f,
                                                   Translation, SlidingSpeed);
}

void CSceneNodeAnimatorCollisionResponse::serializeAttributes(io::IAttributes* out,
                                                              const io::SAttributeOptions*) const {
    if (!out) return;
    out->addVector3d("Radius", Radius, false);
    out->addVector3d("Gravity", Gravity, false);
    out->addVector3d("Translation", Translation, false);
    out->addBool("AnimateCameraTarget", AnimateCameraTarget, false);
}

void CSceneNodeAnimatorCollisionResponse::deserializeAttributes(io::IAttributes* in, const io::SAttributeOptions*) {
    if (!in) return;
    Radius = in->getVector3d("Radius");
    // Gravity is read in its stored, already scaled form, as serializeAttributes writes it.
    Gravity = in->getVector3d("Gravity");
    Translation = in->getVector3d("Translation");
    AnimateCameraTarget = in->getBool("AnimateCameraTarget");
}

} // namespace zorvik::scene
