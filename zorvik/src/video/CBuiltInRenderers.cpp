// The built-in renderers: effects of "./DefaultEffects.bdae" built into renderers of this manager
// the first time one of them is missing, then known by their built-in index.
#include "collada/CColladaDatabase.h"
#include "os.h"
#include "video/CMaterialRendererManager.h"

#include <cstring>

namespace zorvik::video {

u16 CMaterialRendererManager::getBuiltInMaterialRendererID(u32 index) {
    if (index >= EBR_COUNT) return InvalidId;
    const u16 known = getBuiltInSlot(index);
    if (known != InvalidId) return known;

    // Every empty slot is filled from one opening of the file; one that cannot be built stays empty.
    collada::CColladaDatabase database(BuiltInEffectFile);
    if (database.isValid() && m_driver) {
        const char* const* names = getBuiltInRendererNames();
        for (u32 i = 0; i < EBR_COUNT; ++i) {
            if (i == EBR_UNUSED_SLOT || getBuiltInSlot(i) != InvalidId) continue;
            if (!database.getEffect(names[i])) continue;
            boost::intrusive_ptr<CMaterialRenderer> renderer = database.constructEffect(m_driver, names[i]);
            if (!renderer || std::strcmp(renderer->getName(), names[i]) != 0) continue;
            setBuiltInMaterialRenderer(i, renderer->getID());
        }
    }
    return getBuiltInSlot(index);
}

boost::intrusive_ptr<CMaterial> CMaterialRendererManager::createBuiltInMaterial(u32 index) {
    boost::intrusive_ptr<CMaterialRenderer> renderer = getMaterialRenderer(getBuiltInMaterialRendererID(index));
    if (!renderer) return nullptr;
    return CMaterial::allocate(renderer, renderer->getName());
}

} // namespace zorvik::video
