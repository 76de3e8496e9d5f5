/*
 * Checks a light's default values, where its matrix lives, and how it is cloned, saved, loaded and
 * released. A light either owns a matrix chunk from a shared pool or points at a matrix that
 * belongs to someone else, and much of the testing is about keeping the two apart. Pool use is
 * measured against a count taken at the start of a test, so a light must be gone before the count
 * is compared with that baseline. Copies and loads are checked by filling a light with unusual
 * values and comparing it field by field with its counterpart.
 */
#include "CAttributes.h"
#include "video/CLight.h"
#include "video/MaterialParameterValues.h"

#include <gtest/gtest.h>

#include <limits>

// Everything below stays inside this file when unity builds join test files.
namespace light_test {

using namespace zorvik;
using namespace zorvik::video;

namespace {

// Exact comparison is fine for the floats here, because the expected values are plain constants
// and not results of arithmetic.
void expectDefaults(const CLight& light) {
    EXPECT_EQ(light.AmbientColor, SColorf(0, 0, 0, 1));
    EXPECT_EQ(light.DiffuseColor, SColorf(1, 1, 1, 1));
    EXPECT_EQ(light.SpecularColor, SColorf(1, 1, 1, 1));
    EXPECT_EQ(light.Attenuation, core::vector3df(1, 0, 0));
    // The largest finite float stands for a light without a practical limit on its reach.
    EXPECT_EQ(light.Radius, std::numeric_limits<f32>::max());
    EXPECT_EQ(light.InnerCone, 0.0f);
    EXPECT_EQ(light.OuterCone, 45.0f);
    EXPECT_EQ(light.Falloff, 2.0f);
    EXPECT_EQ(light.Type, ELT_POINT);
    EXPECT_EQ(light.CastShadows, 1);
}

// Each value differs from the default of its field, so a field that a copy or a load forgets shows
// up as a mismatch. A new field needs a value here and a line in both comparison helpers.
void makeDistinct(CLight& light) {
    light.AmbientColor = SColorf(0.1f, 0.2f, 0.3f, 0.4f);
    light.DiffuseColor = SColorf(0.5f, 0.6f, 0.7f, 0.8f);
    light.SpecularColor = SColorf(0.9f, 0.25f, 0.125f, 0.0f);
    light.Attenuation = core::vector3df(0.5f, 0.25f, 0.0625f);
    light.Radius = 120.5f;
    light.InnerCone = 12.0f;
    light.OuterCone = 30.0f;
    light.Falloff = 1.5f;
    light.Type = ELT_SPOT;
    light.CastShadows = 0;
}

// Leaves out the transformation, its ownership flag and the reference count, which belong to the
// single object and are not meant to match between copies.
void expectSameFields(const CLight& a, const CLight& b) {
    EXPECT_EQ(a.AmbientColor, b.AmbientColor);
    EXPECT_EQ(a.DiffuseColor, b.DiffuseColor);
    EXPECT_EQ(a.SpecularColor, b.SpecularColor);
    EXPECT_EQ(a.Attenuation, b.Attenuation);
    EXPECT_EQ(a.Radius, b.Radius);
    EXPECT_EQ(a.InnerCone, b.InnerCone);
    EXPECT_EQ(a.OuterCone, b.OuterCone);
    EXPECT_EQ(a.Falloff, b.Falloff);
    EXPECT_EQ(a.Type, b.Type);
    EXPECT_EQ(a.CastShadows, b.CastShadows);
}

TEST(Light, AllocatedLightHasDefaultsAndItsOwnIdentityChunk) {
    // A baseline is used instead of zero, since other lights or nodes may hold chunks when the
    // test starts.
    const u32 chunks = getMatrixChunksInUse();
    {
        boost::intrusive_ptr<CLight> light = CLight::allocate();
        EXPECT_EQ(light->ReferenceCount, 1u);
        expectDefaults(*light);
        ASSERT_NE(light->Transformation, nullptr);
        EXPECT_EQ(light->ExternalTransformation, 0);
        EXPECT_TRUE(light->getTransformation().getDefinitelyIdentityMatrix());
        EXPECT_EQ(light->getTransformation(), core::kIdentityMatrix);
        EXPECT_EQ(getMatrixChunksInUse(), chunks + 1);
    }
    EXPECT_EQ(getMatrixChunksInUse(), chunks) << "the chunk went back to the pool";

    // Built without allocate; the pointer adopts the reference that the new object starts with.
    boost::intrusive_ptr<CLight> plain(new CLight, false);
    expectDefaults(*plain);
    EXPECT_EQ(plain->ExternalTransformation, 0);
}

TEST(Light, LinkedLightUsesItsOwnersMatrix) {
    const u32 chunks = getMatrixChunksInUse();
    core::matrix4 owned;
    owned.setTranslation(core::vector3df(5, 6, 7));
    core::matrix4** link = nullptr;
    {
        // With a link argument the light takes no chunk. It hands back the address of its own
        // Transformation pointer, through which the owner sets the matrix later; that address is
        // valid only as long as the light lives.
        boost::intrusive_ptr<CLight> light = CLight::allocate(&link);
        EXPECT_EQ(light->Transformation, nullptr);
        EXPECT_EQ(light->ExternalTransformation, 1);
        EXPECT_EQ(getMatrixChunksInUse(), chunks);
        ASSERT_EQ(link, &light->Transformation);
        // Without a matrix the light reads the identity.
        EXPECT_EQ(light->getTransformation(), core::kIdentityMatrix);

        *link = &owned;
        EXPECT_EQ(light->getTransformation().getTranslation(), core::vector3df(5, 6, 7));
        // The light stores a pointer and not a copy, so a change to the owner's matrix is visible
        // without another call.
        owned.setTranslation(core::vector3df(1, 1, 1));
        EXPECT_EQ(light->getTransformation().getTranslation(), core::vector3df(1, 1, 1));
    }
    // The owner's matrix is left alone.
    EXPECT_EQ(owned.getTranslation(), core::vector3df(1, 1, 1));
    EXPECT_EQ(getMatrixChunksInUse(), chunks);
}

TEST(Light, OwnerTakesOverALightWithAChunk) {
    const u32 chunks = getMatrixChunksInUse();
    core::matrix4 owned;
    owned.setTranslation(core::vector3df(2, 0, 0));
    boost::intrusive_ptr<CLight> light = CLight::allocate();
    EXPECT_EQ(getMatrixChunksInUse(), chunks + 1);
    // Handing over an outside matrix gives the light's own chunk back at once, not when the light
    // is destroyed.
    light->setExternalTransformation(&owned);
    EXPECT_EQ(getMatrixChunksInUse(), chunks);
    EXPECT_EQ(light->ExternalTransformation, 1);
    EXPECT_EQ(light->Transformation, &owned);
    // A null matrix is allowed and reads as the identity.
    light->setExternalTransformation(nullptr);
    EXPECT_EQ(light->getTransformation(), core::kIdentityMatrix);
    light = nullptr;
    // Destroying the light must not return a chunk a second time, which would take the count below
    // the baseline.
    EXPECT_EQ(getMatrixChunksInUse(), chunks);
}

TEST(Light, CloneCopiesFieldsButNotTheTransformation) {
    core::matrix4 placed;
    placed.setTranslation(core::vector3df(3, 4, 5));
    core::matrix4** sourceLink = nullptr;
    // The source uses an outside matrix, which is the risky case: copying its pointer and flag
    // would tie the clone to a matrix it has no link to.
    boost::intrusive_ptr<CLight> source = CLight::allocate(&sourceLink);
    *sourceLink = &placed;
    makeDistinct(*source);

    boost::intrusive_ptr<CLight> copy = source->clone();
    EXPECT_EQ(copy->ReferenceCount, 1u);
    EXPECT_EQ(source->ReferenceCount, 1u);
    expectSameFields(*copy, *source);
    // Without a link argument the clone gets a matrix of its own, set to the identity, although
    // the source is placed at (3, 4, 5).
    EXPECT_EQ(copy->ExternalTransformation, 0);
    EXPECT_NE(copy->Transformation, source->Transformation);
    EXPECT_TRUE(copy->getTransformation().getDefinitelyIdentityMatrix());

    core::matrix4** link = nullptr;
    boost::intrusive_ptr<CLight> linked = source->clone(&link);
    EXPECT_EQ(linked->Transformation, nullptr);
    EXPECT_EQ(link, &linked->Transformation);
    expectSameFields(*linked, *source);
}

TEST(Light, SavesItsFieldsAsNamedAttributes) {
    boost::intrusive_ptr<CLight> light = CLight::allocate();
    io::CAttributes attributes;
    light->serializeAttributes(&attributes);

    const char* order[] = {"Type", "AmbientColor", "DiffuseColor", "SpecularColor", "Attenuation",
                           "Radius", "InnerConeAngle", "OuterConeAngle", "Falloff", "CastShadows"};
    // Stops the test on a wrong count, because the loop below reads the attributes by index.
    ASSERT_EQ(attributes.getAttributeCount(), 10);
    for (int i = 0; i < 10; ++i) EXPECT_STREQ(attributes.getAttributeName(i), order[i]);

    EXPECT_STREQ(attributes.getEnum("Type"), "Point");
    // The literal is the largest float, the default radius, so it has to pass through the
    // attribute unchanged.
    EXPECT_EQ(attributes.getFloat("Radius"), 3.4028235e38f);
    EXPECT_TRUE(attributes.getBool("CastShadows"));
    EXPECT_EQ(attributes.getColorf("DiffuseColor"), SColorf(1, 1, 1, 1));
    EXPECT_EQ(attributes.getVector3d("Attenuation"), core::vector3df(1, 0, 0));
    EXPECT_EQ(attributes.getFloat("OuterConeAngle"), 45.0f);
    EXPECT_EQ(attributes.getAttributeType("AmbientColor"), io::EAT_COLORF);
    EXPECT_EQ(attributes.getAttributeType("Type"), io::EAT_ENUM);
    EXPECT_EQ(attributes.getAttributeType("Falloff"), io::EAT_FLOAT);
    EXPECT_EQ(attributes.getAttributeType("CastShadows"), io::EAT_BOOL);
    EXPECT_EQ(attributes.getAttributeType("Attenuation"), io::EAT_VECTOR3D);

    // Loading the default form into another light restores every field.
    boost::intrusive_ptr<CLight> other = CLight::allocate();
    // Filled with other values first, so that a field skipped by the load would keep its odd value
    // and fail the comparison.
    makeDistinct(*other);
    other->deserializeAttributes(&attributes);
    expectSameFields(*other, *light);
}

TEST(Light, RoundTripOfEveryTypeKeepsEveryField) {
    // Covers each value below ELT_COUNT, so a type added without a matching entry in the name
    // table is noticed here.
    for (u16 type = 0; type < ELT_COUNT; ++type) {
        boost::intrusive_ptr<CLight> light = CLight::allocate();
        makeDistinct(*light);
        light->Type = type;
        io::CAttributes attributes;
        light->serializeAttributes(&attributes);
        EXPECT_STREQ(attributes.getEnum("Type"), getLightTypeNames()[type]);
        boost::intrusive_ptr<CLight> loaded = CLight::allocate();
        loaded->deserializeAttributes(&attributes);
        expectSameFields(*loaded, *light);
    }
}

TEST(Light, LoadingAnUnknownTypeKeepsTheLightsType) {
    io::CAttributes attributes;
    // A string stands in for the enum, with a name that matches no light type.
    attributes.addString("Type", "Laser", false);
    boost::intrusive_ptr<CLight> light = CLight::allocate();
    light->Type = ELT_DIRECTIONAL;
    light->deserializeAttributes(&attributes);
    // An unknown name leaves the type alone, whereas a missing number or flag is overwritten: the
    // radius goes from the largest float to 0 and the shadow flag from 1 to 0.
    EXPECT_EQ(light->Type, ELT_DIRECTIONAL);
    // The other fields were missing and read as their empty values.
    EXPECT_EQ(light->Radius, 0.0f);
    EXPECT_EQ(light->CastShadows, 0);
    // Both calls accept a null attribute list; the test just needs them to return.
    light->serializeAttributes(nullptr);
    light->deserializeAttributes(nullptr);
}

TEST(Light, LightsAreHeldByCountedReferences) {
    const u32 chunks = getMatrixChunksInUse();
    CLight* raw = nullptr;
    {
        boost::intrusive_ptr<CLight> a = CLight::allocate();
        raw = a.get();
        boost::intrusive_ptr<CLight> b = a;
        EXPECT_EQ(raw->ReferenceCount, 2u);
        // The second pointer still holds the light, so reading through raw stays valid until the
        // block ends.
        a = nullptr;
        EXPECT_EQ(raw->ReferenceCount, 1u);
    }
    EXPECT_EQ(getMatrixChunksInUse(), chunks);
}

} // namespace

}  // namespace light_test
