/*
 * Builds a clone from the entries and bounding box of the mesh, and answers its draw queries by
 * index alone: an index below the buffer count is ready, anything else gives false or 0.
 */
#include "collada/CColladaMesh.h"

namespace zorvik::collada {

boost::intrusive_ptr<scene::IMesh> CColladaMesh::clone() {
    boost::intrusive_ptr<CColladaMesh> copy(new CColladaMesh(), false);
    for (const SEntry& e : getEntries()) copy->addMeshBuffer(e.Buffer, e.Material, e.AttributeMap);
    copy->setBoundingBox(getBoundingBox());
    return copy;
}

bool CColladaMesh::prepareBuffer(u32 index, video::IVideoDriver*) { return index < getMeshBufferCount(); }

u32 CColladaMesh::getBufferDrawState(u32, video::IVideoDriver*, u32 index) const {
    return index < getMeshBufferCount() ? DrawReady : 0;
}

} // namespace zorvik::collada
