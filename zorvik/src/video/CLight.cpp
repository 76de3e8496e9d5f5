/*
 * Holds the settings of one light and either owns its matrix or points at one kept elsewhere.
 * ExternalTransformation records which case applies, so that only an owned matrix chunk is
 * released. allocate and clone hand out counted pointers, and the last release deletes the light.
 * The settings are written and read back under the same attribute names; the transformation is not
 * among them.
 */
#include "video/CLight.h"

#include "IAttributes.h"
#include "video/MaterialParameterValues.h"

namespace zorvik::video {

CLight::CLight() : CLight(nullptr) {}

CLight::CLight(core::matrix4*** link) {
    if (link) {
        ExternalTransformation = 1;
        *link = &Transformation;
    } else {
        Transformation = allocateMatrixChunk(core::kIdentityMatrix);
        ExternalTransformation = 0;
    }
}

CLight::~CLight() {
    if (!ExternalTransformation) releaseMatrixChunk(Transformation);
    Transformation = nullptr;
}

boost::intrusive_ptr<CLight> CLight::allocate(core::matrix4*** link) {
    // false adopts the reference a new light starts with; adding another would keep the count from
    // reaching zero.
    return boost::intrusive_ptr<CLight>(new CLight(link), false);
}

boost::intrusive_ptr<CLight> CLight::clone(core::matrix4*** link) const {
    // The transformation is left out: without a link the clone starts at the identity.
    boost::intrusive_ptr<CLight> light = allocate(link);
    light->AmbientColor = AmbientColor;
    light->DiffuseColor = DiffuseColor;
    light->SpecularColor = SpecularColor;
    light->Attenuation = Attenuation;
    light->Radius = Radius;
    light->InnerCone = InnerCone;
    light->OuterCone = OuterCone;
    light->Falloff = Falloff;
    light->Type = Type;
    light->CastShadows = CastShadows;
    return light;
}

const core::matrix4& CLight::getTransformation() const {
    return Transformation ? *Transformation : core::kIdentityMatrix;
}

void CLight::setExternalTransformation(const core::matrix4* matrix) {
    // The flag is read before it is set, because an owned chunk has to be released here. The new
    // matrix is not copied, so it must outlive its use by the light; null makes getTransformation
    // return the identity.
    if (!ExternalTransformation) releaseMatrixChunk(Transformation);
    ExternalTransformation = 1;
    Transformation = const_cast<core::matrix4*>(matrix);
}

void CLight::serializeAttributes(io::IAttributes* out) const {
    if (!out) return;
    out->addEnumByIndex("Type", Type, getLightTypeNames());
    out->addColorf("AmbientColor", AmbientColor);
    out->addColorf("DiffuseColor", DiffuseColor);
    out->addColorf("SpecularColor", SpecularColor);
    out->addVector3d("Attenuation", Attenuation);
    out->addFloat("Radius", Radius);
    out->addFloat("InnerConeAngle", InnerCone);
    out->addFloat("OuterConeAngle", OuterCone);
    out->addFloat("Falloff", Falloff);
    out->addBool("CastShadows", CastShadows != 0);
}

void CLight::deserializeAttributes(io::IAttributes* in) {
    if (!in) return;
    // A missing or unknown type keeps the light's type.
    const s32 type = in->getEnumIndex("Type", getLightTypeNames());
    // A negative index must not reach the cast, where -1 would turn into 65535.
    if (type >= 0) Type = static_cast<u16>(type);
    AmbientColor = in->getColorf("AmbientColor");
    DiffuseColor = in->getColorf("DiffuseColor");
    SpecularColor = in->getColorf("SpecularColor");
    Attenuation = in->getVector3d("Attenuation");
    Radius = in->getFloat("Radius");
    InnerCone = in->getFloat("InnerConeAngle");
    OuterCone = in->getFloat("OuterConeAngle");
    Falloff = in->getFloat("Falloff");
    CastShadows = in->getBool("CastShadows") ? 1 : 0;
}

void intrusive_ptr_add_ref(CLight* light) { ++light->ReferenceCount; }

void intrusive_ptr_release(CLight* light) {
    if (--light->ReferenceCount == 0) delete light;
}

} // namespace zorvik::video
