/*
 * Feeds the second screen with race data and draws the minimaps and background for it and for the
 * device. LoadRaceResources loads textures and material and creates the vertex buffers; the draw
 * methods need that material and return early without it. UpdateHud collects car data through the
 * hooks, writes it to the movie's variables and then calls the movie to refresh. The layout mode
 * decides the rectangles, which are written into buffers that stay mapped. Drawing sets texture
 * matrices on one shared material, so the order of setting parameters and drawing matters.
 */
#include "core/AirplayManager.h"

#include "core/AirplayHud.h"

#include "collada/CColladaDatabase.h"
#include "video/C2DRenderer.h"
#include "video/CImage.h"
#include "video/CMaterial.h"
#include "video/CMaterialRenderer.h"
#include "video/CTextureManager.h"
#include "video/CVertexStreams.h"
#include "video/EDriverOptions.h"
#include "video/EVertexAttributes.h"
#include "video/IRenderTarget.h"
#include "video/ITexture.h"
#include "video/IVideoDriver.h"
#include "video/SPrimitiveStream.h"

#include "CMatrix4.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace video = zorvik::video;

namespace {

namespace airplay_manager {
AirplayHooks sHooks;
} // namespace airplay_manager

// The feed's program-wide state.
bool sChanged = false;
// Keeps the change of the last frame, so a full update is sent on the frame of the change and once
// more on the next.
bool sPreviousChanged = false;
// Counts frames since the last push to the movie; UpdateHud resets it each time it sends.
int32_t sFrameCounter = 0;

// Each row holds a file name pattern, the world size that maps to 1 on the image, and the X and Z
// offsets in hundreds of world units. The "%s" receives the resolution suffix. Rows are in
// location order, location 1 first.
constexpr AirplayMinimapRow kMinimapRows[kAirplayMinimapRows] = {
    {"minimap01_bahamas%s.tga", 310000.f, 0.f, 0.f},     {"minimap02_neworleans%s.tga", 310000.f, -300.f, 250.f},
    {"minimap03_innsbruck%s.tga", 310000.f, 0.f, 0.f},   {"minimap04_havana%s.tga", 310000.f, 0.f, 0.f},
    {"minimap05_losangeles%s.tga", 310000.f, 0.f, 0.f},  {"minimap06_capetown%s.tga", 310000.f, -250.f, 450.f},
    {"minimap07_iceland%s.tga", 310000.f, -30.f, 300.f}, {"minimap08_moscow%s.tga", 310000.f, 750.f, -300.f},
    {"minimap09_tokyo%s.tga", 410000.f, 125.f, 25.f},    {"minimap10_shanghai%s.tga", 440000.f, -75.f, 200.f},
    {"minimap11_monaco%s.tga", 310000.f, 0.f, 0.f},      {"minimap12_newyork%s.tga", 310000.f, 450.f, -350.f},
};

// The pack number sits in the upper 16 bits and the text number in the lower 16, so text 19 of
// this pack is 327680 + 19 = 327699.
constexpr int32_t kTrackTextPack = 5 << 16;
// Indexed by location minus one, in the same order as the minimap rows. The track name hook reads
// the first column; the columns of a row lie 12 apart, as in 19, 31, 43.
constexpr int32_t kLocationTexts[kAirplayMinimapRows][3] = {
    {kTrackTextPack | 19, kTrackTextPack | 31, kTrackTextPack | 43}, // Bahamas
    {kTrackTextPack | 18, kTrackTextPack | 30, kTrackTextPack | 42}, // New Orleans
    {kTrackTextPack | 12, kTrackTextPack | 24, kTrackTextPack | 36}, // Alps (Innsbruck)
    {kTrackTextPack | 15, kTrackTextPack | 27, kTrackTextPack | 39}, // Havana
    {kTrackTextPack | 14, kTrackTextPack | 26, kTrackTextPack | 38}, // Los Angeles
    {kTrackTextPack | 13, kTrackTextPack | 25, kTrackTextPack | 37}, // Cape Town
    {kTrackTextPack | 16, kTrackTextPack | 28, kTrackTextPack | 40}, // Iceland
    {kTrackTextPack | 17, kTrackTextPack | 29, kTrackTextPack | 41}, // Moscow
    {kTrackTextPack | 21, kTrackTextPack | 33, kTrackTextPack | 45}, // Tokyo
    {kTrackTextPack | 22, kTrackTextPack | 34, kTrackTextPack | 46}, // Shanghai
    {kTrackTextPack | 20, kTrackTextPack | 32, kTrackTextPack | 44}, // Monaco
    {kTrackTextPack | 23, kTrackTextPack | 35, kTrackTextPack | 47}, // New York
};

template <typename R>
R ask(const std::function<R()>& f, R fallback) {
    return f ? f() : fallback;
}

// One vertex is seven floats, or 28 bytes: a position and the same texture coordinate twice.
// CreateQuad describes this layout with offsets 0, 12 and 20, so the two must change together.
void writeVertex(float* v, float x, float y, float u, float t) {
    v[0] = x;
    v[1] = y;
    v[2] = 0.f;
    v[3] = u;
    v[4] = t;
    v[5] = u;
    v[6] = t;
}

// The texture transform (u', v') = (a·u + c·v + e, b·u + d·v + f).
zorvik::core::matrix4 textureMatrix(float a, float b, float c, float d, float e, float f) {
    // The translation goes into elements 8 and 9, the third group, because a two-dimensional
    // texture coordinate is multiplied as (u, v, 1). Elements 12 and 13, used for moving points in
    // space, stay untouched.
    zorvik::core::matrix4 m;
    m[0] = a;
    m[1] = b;
    m[4] = c;
    m[5] = d;
    m[8] = e;
    m[9] = f;
    // A new matrix starts as the identity and can be marked as such; the mark is cleared so the
    // edited values are not taken for an identity.
    m.setDefinitelyIdentityMatrix(false);
    return m;
}

} // namespace

AirplayHooks& GetAirplayHooks() { return airplay_manager::sHooks; }
void ResetAirplayHooks() { airplay_manager::sHooks = AirplayHooks{}; }

// Takes an index from 0, whereas GetLocationTexts below takes a location from 1. Callers subtract
// one, so the unknown location 0 becomes -1 and gives null.
const AirplayMinimapRow* GetAirplayMinimapRow(int32_t index) {
    return index >= 0 && index < kAirplayMinimapRows ? &kMinimapRows[index] : nullptr;
}

const int32_t* GetLocationTexts(int32_t location) {
    return location >= 1 && location <= kAirplayMinimapRows ? kLocationTexts[location - 1] : nullptr;
}

// Maps a player slot to the panel it occupies on the movie. Two players use panels 1 and 4, three
// use 1, 2 and 5, and other counts number the panels in slot order. UpdateHud writes the same
// numbers into m_playerCameraPositions, so both places must agree.
int32_t AirplayPanelNumber(int32_t slot, int32_t sessionPlayers) {
    if (sessionPlayers == 3) {
        static const int32_t kPanels[3] = {1, 2, 5};
        return slot >= 0 && slot < 3 ? kPanels[slot] : slot + 1;
    }
    if (sessionPlayers == 2) return slot == 0 ? 1 : slot == 1 ? 4 : slot + 1;
    return slot + 1;
}

// Rectangles are left, top, right, bottom in pixels with the top at 0. In mode 2 on a 1024 x 768
// target the minimap takes 512 to 1024 across and 0 to 384 down, and the second background fills
// the opposite corner. A mode without a case returns the default rectangles.
AirplayLayout ComputeAirplayLayout(int32_t mode, float w, float h, bool lowResolution) {
    AirplayLayout out;
    switch (mode) {
    case 1:
        out.minimap = {0.f, 0.f, 0.6f * w, h};
        out.background[0] = {0.f, 0.f, w, h};
        break;
    case 2:
        out.minimap = {0.5f * w, 0.f, w, 0.5f * h};
        out.background[0] = {0.5f * w, 0.f, w, 0.5f * h};
        out.background[1] = {0.f, 0.5f * h, 0.5f * w, h};
        break;
    case 3:
        out.minimap = {0.f, 0.5f * h, 0.25f * w, h};
        out.background[0] = {0.f, 0.5f * h, 0.25f * w, h};
        out.background[1] = {0.75f * w, 0.5f * h, w, h};
        break;
    case 5: {
        // As laid out for the phone's screen (480 x 320 at s = 1, 960 x 640 at s = 0.5): the far
        // edges add the unscaled offsets to the scaled size. A view of another size shows that
        // screen whole and centred, as it shows the HUD's stage; the quad never reaches past the
        // view's left or top edge (the phone's corner quad started 12 / s pixels off the screen).
        const float s = lowResolution ? 1.f : 0.5f;
        // At s = 0.5 this gives left -24, top 94, right 198, bottom 257. The right and bottom
        // edges subtract 12 and add 47 without dividing by s, so the quad is 222 x 163 and not
        // square.
        const AirplayRect phone = {-12.f / s, 47.f / s, 105.f / s - 12.f, 105.f / s + 47.f};
        const float phoneW = 480.f / s, phoneH = 320.f / s;
        // The smaller ratio makes the whole phone screen fit. For 1024 x 768 at s = 0.5 it is
        // min(1.067, 1.2) = 1.067, which leaves about 43 pixels above and below. A target of size
        // 0 keeps the scale at 1 and the offsets at 0.
        const float k = w > 0.f && h > 0.f ? std::min(w / phoneW, h / phoneH) : 1.f;
        const float ox = w > 0.f && h > 0.f ? (w - phoneW * k) / 2.f : 0.f;
        const float oy = w > 0.f && h > 0.f ? (h - phoneH * k) / 2.f : 0.f;
        AirplayRect r = {ox + phone.left * k, oy + phone.top * k, ox + phone.right * k, oy + phone.bottom * k};
        // Shifts the rectangle as a whole, so its size is kept: on a 960 x 640 view the left edge
        // moves from -24 to 0 and the right edge from 198 to 222.
        const float dx = std::max(0.f, -r.left), dy = std::max(0.f, -r.top);
        r.left += dx;
        r.right += dx;
        r.top += dy;
        r.bottom += dy;
        out.minimap = r;
        break;
    }
    default:
        break;
    }
    return out;
}

// The order suits a triangle strip of four vertices. DrawMarker reads the corners back from floats
// 0, 1 and 21, 22, so moving the first or last vertex would break the markers.
void WriteAirplayMinimapQuad(float* v, const AirplayRect& r) {
    writeVertex(v + 0, r.right, r.bottom, 1.f, 1.f);
    writeVertex(v + 7, r.right, r.top, 1.f, 0.f);
    writeVertex(v + 14, r.left, r.bottom, 0.f, 1.f);
    writeVertex(v + 21, r.left, r.top, 0.f, 0.f);
}

// Writes 12 vertices, 84 floats, as two separate quads of two triangles each. Mirroring swaps the
// texture coordinates and leaves the positions alone, so the image flips inside the same
// rectangle.
void WriteAirplayBackgroundQuads(float* v, const AirplayRect& first, const AirplayRect& second, bool mirrorU,
                                 bool mirrorV) {
    const float uRight = mirrorU ? 0.f : 1.f, uLeft = mirrorU ? 1.f : 0.f;
    const float vBottom = mirrorV ? 0.f : 1.f, vTop = mirrorV ? 1.f : 0.f;
    const AirplayRect* quads[2] = {&first, &second};
    for (int q = 0; q < 2; ++q) {
        const AirplayRect& r = *quads[q];
        float* o = v + q * 6 * 7;
        writeVertex(o + 0, r.right, r.bottom, uRight, vBottom);
        writeVertex(o + 7, r.right, r.top, uRight, vTop);
        writeVertex(o + 14, r.left, r.bottom, uLeft, vBottom);
        writeVertex(o + 21, r.left, r.bottom, uLeft, vBottom);
        writeVertex(o + 28, r.right, r.top, uRight, vTop);
        writeVertex(o + 35, r.left, r.top, uLeft, vTop);
    }
}

CAirplayManager::CAirplayManager() = default;

// The mappings are closed while the quads still hold their buffers. The raw vertex pointers lead
// into those mappings and are cleared with them.
CAirplayManager::~CAirplayManager() {
    m_minimapQuad.mapping = {};
    m_backgroundQuad.mapping = {};
    m_markerQuad.mapping = {};
    m_minimapVertices = m_backgroundVertices = m_markerVertices = nullptr;
    m_material = nullptr;
}

// The change flags and the frame counter belong to the program and outlive a manager, so a new
// manager does not start them from zero by itself.
void CAirplayManager::ResetFeedState() {
    sChanged = sPreviousChanged = false;
    sFrameCounter = 0;
}

video::IVideoDriver* CAirplayManager::Driver() const { return ask<video::IVideoDriver*>(airplay_manager::sHooks.driver, nullptr); }

uint32_t CAirplayManager::GetMinimapVertexCount() const {
    return m_minimapQuad.streams ? m_minimapQuad.streams->getVertexCount() : 0;
}
uint32_t CAirplayManager::GetBackgroundVertexCount() const {
    return m_backgroundQuad.streams ? m_backgroundQuad.streams->getVertexCount() : 0;
}

int32_t CAirplayManager::CountLoadedTextures() const {
    int32_t n = (m_minimap ? 1 : 0) + (m_mask ? 1 : 0) + (m_background ? 1 : 0);
    for (const TexturePtr& t : m_carMarkers) n += t ? 1 : 0;
    for (const TexturePtr& t : m_playerMarkers) n += t ? 1 : 0;
    for (const TexturePtr& t : m_badges) n += t ? 1 : 0;
    return n;
}

// Ignored until InitFlashHud has found the movie. The mode is stored before UpdateMinimapQuad
// runs, because the layout is computed from m_layoutMode.
void CAirplayManager::SetLayoutMode(int32_t mode) {
    if (!m_bFlashReady || mode == m_layoutMode) return;
    if (airplay_manager::sHooks.setUseState) airplay_manager::sHooks.setUseState(kController, mode);
    m_layoutMode = mode;
    UpdateMinimapQuad();
}

// The units are refreshed and sent just when the movie is present, while the minimap option is
// read from the profile in either case.
void CAirplayManager::SetUnits() {
    if (m_bMovie && ask<bool>(airplay_manager::sHooks.movieLoaded, false)) {
        m_bMilesPerHour = ask<int32_t>(airplay_manager::sHooks.speedUnit, 0) != 0;
        if (airplay_manager::sHooks.call) airplay_manager::sHooks.call("APHUDSetUnits", {swfplayer::as_value(m_bMilesPerHour)});
    }
    m_bMinimapOption = ask<bool>(airplay_manager::sHooks.minimapOption, false);
}

// m_bMovie has to be set before SetUnits, which tests it. m_bFlashReady is not cleared on release,
// so SetLayoutMode keeps working after the race resources are gone.
void CAirplayManager::InitFlashHud() {
    m_bMovie = ask<bool>(airplay_manager::sHooks.movieLoaded, false);
    if (m_bMovie) {
        m_bFlashReady = true;
        SetUnits();
        const std::string name = ask<std::string>(airplay_manager::sHooks.trackName, std::string());
        if (airplay_manager::sHooks.call) airplay_manager::sHooks.call("APHUDSetTrackname", {swfplayer::as_value(name.c_str())});
    }
    m_bMinimapOption = ask<bool>(airplay_manager::sHooks.minimapOption, false);
}

// A slot that already holds a texture is kept, so loading another image needs ReleaseTexture
// first. With no driver or a failed load the slot stays null and the caller carries on.
void CAirplayManager::LoadTexture(TexturePtr& slot, const char* name, int wrap, bool nearest) {
    if (slot) return;
    video::IVideoDriver* driver = Driver();
    video::CTextureManager* textures = driver ? driver->getTextureManager() : nullptr;
    if (!textures) return;
    slot = textures->getTexture(name);
    if (!slot) return;
    slot->setWrapU(static_cast<video::E_TEXTURE_CLAMP>(wrap));
    slot->setWrapV(static_cast<video::E_TEXTURE_CLAMP>(wrap));
    if (nearest) {
        slot->setMinFilter(video::ETF_NEAREST);
        slot->setMagFilter(video::ETF_NEAREST);
    }
}

void CAirplayManager::ReleaseTexture(TexturePtr& slot) {
    if (!slot) return;
    video::IVideoDriver* driver = Driver();
    // The manager drops its own entry while the slot still holds a reference, so the pointer
    // passed is valid; the slot lets go afterwards.
    if (video::CTextureManager* textures = driver ? driver->getTextureManager() : nullptr)
        textures->removeTexture(slot.get());
    slot = nullptr;
}

// May be called again without a release in between, because it releases first; LoadTexture would
// otherwise keep the old track's images. The track is taken from the trackLocation hook, not from
// the argument.
void CAirplayManager::LoadRaceResources(int32_t /*trackIndex*/) {
    ReleaseRaceResources();
    video::IVideoDriver* driver = Driver();
    const bool mipmaps = driver && driver->getOption(video::EDO_TEXTURE_MIPMAPS);
    // Mipmap creation is a driver-wide option, so it is switched off just for these textures and
    // turned on again below if it was on before.
    if (driver) driver->setOption(video::EDO_TEXTURE_MIPMAPS, false);
    const char* suffix = ask<bool>(airplay_manager::sHooks.lowResolution, false) ? "" : "_hr";
    char name[64];
    LoadTexture(m_mask, "minimapmask.tga", video::ETC_CLAMP, false);
    LoadTexture(m_background, "APBackground.tga", video::ETC_CLAMP_TO_BORDER, true);
    // A location outside the table's twelve rows has no minimap.
    const int32_t location = ask<int32_t>(airplay_manager::sHooks.trackLocation, 0);
    // Location 0 looks up row -1 and finds none. m_minimapIndex then becomes -1, no map image is
    // loaded, and ComputeMapPositions leaves the positions as they are.
    const AirplayMinimapRow* row = GetAirplayMinimapRow(location - 1);
    m_minimapIndex = row ? location - 1 : -1;
    if (row) {
        std::snprintf(name, sizeof name, row->format, suffix);
        LoadTexture(m_minimap, name, video::ETC_CLAMP, false);
    }
    for (int i = 1; i >= 0; --i) {
        std::snprintf(name, sizeof name, "minimapcar%i%s.tga", i, suffix);
        LoadTexture(m_carMarkers[i], name, video::ETC_CLAMP, false);
    }
    // Images 0 to 3 mark the session players and image 4 marks all other cars, as
    // DrawExternalMinimap picks them. These names carry no resolution suffix.
    for (int i = 0; i < 5; ++i) {
        std::snprintf(name, sizeof name, "minimapcar_%i.tga", i);
        LoadTexture(m_playerMarkers[i], name, video::ETC_CLAMP, false);
    }
    // File names count from 1 and slots from 0: "playerpos_1.tga" lands in m_badges[0], which is
    // why drawing uses place - 1.
    for (int i = 1; i <= 6; ++i) {
        std::snprintf(name, sizeof name, "playerpos_%i.tga", i);
        LoadTexture(m_badges[i - 1], name, video::ETC_CLAMP, false);
    }
    if (!m_noMask && driver && driver->getTextureManager()) {
        // Shaders read black from a sampler with nothing bound, where the fixed pipeline leaves
        // the unit out: "no mask" binds a white image, the same picture on both.
        boost::intrusive_ptr<video::CImage> white(new video::CImage(video::EPF_R8G8B8A8, {4, 4}), false);
        // Every byte at 0xff makes all four channels full, that is opaque white, whatever data
        // size the image reports.
        std::memset(white->getData(), 0xff, white->getDataSize());
        m_noMask = driver->getTextureManager()->addTextureFromImage("airplay-nomask", white.get(), true);
    }
    if (driver && mipmaps) driver->setOption(video::EDO_TEXTURE_MIPMAPS, true);

    if (driver) {
        zorvik::collada::CColladaDatabase database(
            "Minimap.bdae", ask<zorvik::collada::CColladaFactory*>(airplay_manager::sHooks.colladaFactory, nullptr));
        const boost::intrusive_ptr<video::CMaterialRenderer> renderer =
            database.isValid() ? database.constructEffect(driver, "Minimap-fx") : nullptr;
        // If the effect can't be built, m_material stays null and the background and both minimaps
        // are not drawn, while the data feed still works.
        if (renderer) {
            m_material = video::CMaterial::allocate(renderer, "Minimap-fx");
            const uint8_t technique = renderer->getTechniqueID("Minimap");
            // An effect without a technique of that name falls back to technique 0, so the stored
            // number can be passed to setTechnique.
            m_technique = technique == video::CMaterialRenderer::InvalidTechnique ? 0 : technique;
            m_maskParam = renderer->getParameterID("mask-sampler", 0);
            m_matrixParam = renderer->getParameterID("DifMatrix", 0);
            m_diffuseParam = renderer->getParameterID("diffuse-sampler", 0);
        }
    }
    m_bMinimapOption = ask<bool>(airplay_manager::sHooks.minimapOption, false);
    InitFlashHud();
    for (int i = 0; i < kSlots; ++i) {
        // Gives each buffer a valid text until UpdateHud writes the real names.
        std::snprintf(m_names[i], kNameBytes, "John Doe%d", i);
        m_wrongWay[i] = false;
    }
    // Emptied so that the next UpdateHud refills the lists with zeros. A first place or lap other
    // than 0 then differs from the stored value and triggers a full update.
    m_playerNames.clear();
    m_playerSpeeds.clear();
    m_playerPlaces.clear();
    m_playerLaps.clear();
    m_playerCameraPositions.clear();
    m_playerNitroLevels.clear();
    CreateQuadBuffers();
}

// Returns the movie to layout 5 while m_bMovie still tells that there is one, then clears the
// flag, which stops UpdateHud. The mode is set directly here and the quad is updated as in
// SetLayoutMode.
void CAirplayManager::ReleaseRaceResources() {
    if (m_bMovie && m_bFlashReady && m_layoutMode != 5) {
        if (airplay_manager::sHooks.setUseState) airplay_manager::sHooks.setUseState(kController, 5);
        m_layoutMode = 5;
        UpdateMinimapQuad();
    }
    m_bMovie = false;
    ReleaseTexture(m_background);
    ReleaseTexture(m_noMask);
    ReleaseTexture(m_mask);
    ReleaseTexture(m_minimap);
    for (TexturePtr& t : m_carMarkers) ReleaseTexture(t);
    for (TexturePtr& t : m_playerMarkers) ReleaseTexture(t);
    for (TexturePtr& t : m_badges) ReleaseTexture(t);
    m_material = nullptr;
}

// Replaces what the quad held before: the old mapping is closed before its buffer is let go, and
// the pointer is null until the new mapping succeeds. Without a driver or a buffer the quad stays
// unusable, which the draw methods test for.
void CAirplayManager::CreateQuad(Quad& quad, uint32_t vertices, float*& pointer) {
    video::IVideoDriver* driver = Driver();
    quad.mapping = {};
    pointer = nullptr;
    quad.streams = nullptr;
    quad.buffer = nullptr;
    if (!driver) return;
    const uint32_t bytes = vertices * kVertexBytes;
    quad.streams = video::CVertexStreams::allocateWithCount(2, 0);
    // Client memory the draws read directly, so the mapping can stay open.
    driver->createBuffer(quad.buffer, video::EBT_VERTEX, video::EBU_CLIENT_ONLY, bytes,
                         video::IBuffer::allocateClientData(bytes), true);
    if (!quad.buffer) return;
    // Three views of one interleaved buffer: the position at byte 0, the first texture coordinate
    // at 12 (three floats in) and the second at 20 (five floats in).
    const video::SVertexStreamDescription records[3] = {{quad.buffer.get(), 0, video::EVAVT_FLOAT, 3, kVertexBytes},
                                                        {quad.buffer.get(), 12, video::EVAVT_FLOAT, 2, kVertexBytes},
                                                        {quad.buffer.get(), 20, video::EVAVT_FLOAT, 2, kVertexBytes}};
    quad.streams->setStreams(records, quad.streams->getAttributeMask(), false);
    quad.streams->setVertexCount(vertices);
    quad.mapping = video::SMappedBuffer(quad.buffer, video::EBMA_WRITE_CLIENT);
    pointer = static_cast<float*>(quad.mapping.Pointer);
    // All vertices start at one point, so drawing before the quad is filled covers no pixels.
    if (pointer) std::memset(pointer, 0, bytes);
}

// The minimap and marker are strips of 4 vertices, and the background is two quads of 6 vertices.
// Just the minimap is filled at once; the others are written right before they are drawn.
void CAirplayManager::CreateQuadBuffers() {
    CreateQuad(m_minimapQuad, 4, m_minimapVertices);
    CreateQuad(m_backgroundQuad, 12, m_backgroundVertices);
    CreateQuad(m_markerQuad, 4, m_markerVertices);
    UpdateMinimapQuad();
}

namespace {

// The current render target's size, its viewport reset to the whole target.
bool targetSize(video::IVideoDriver* driver, float& w, float& h) {
    video::IRenderTarget* target = driver ? driver->getCurrentRenderTarget() : nullptr;
    // Leaves w and h as the caller set them, which is 0 in both update methods, and so does not
    // touch any viewport.
    if (!target) return false;
    const auto size = target->getSize();
    target->setViewport(zorvik::core::recti(0, 0, size.Width, size.Height));
    w = static_cast<float>(size.Width);
    h = static_cast<float>(size.Height);
    return true;
}

} // namespace

// Also resets the viewport of the current target. The size is remembered so DrawDeviceMinimap can
// tell when the quad was laid out for another target, for instance after the external minimap was
// drawn.
void CAirplayManager::UpdateMinimapQuad() {
    float w = 0.f, h = 0.f;
    targetSize(Driver(), w, h);
    m_minimapTargetW = w;
    m_minimapTargetH = h;
    const AirplayLayout layout = ComputeAirplayLayout(m_layoutMode, w, h, ask<bool>(airplay_manager::sHooks.lowResolution, false));
    if (m_minimapVertices) WriteAirplayMinimapQuad(m_minimapVertices, layout.minimap);
    if (m_minimapQuad.streams) m_minimapQuad.streams->setVertexCount(4);
}

void CAirplayManager::UpdateBackgroundQuads(bool mirrorU, bool mirrorV) {
    float w = 0.f, h = 0.f;
    targetSize(Driver(), w, h);
    const AirplayLayout layout = ComputeAirplayLayout(m_layoutMode, w, h, ask<bool>(airplay_manager::sHooks.lowResolution, false));
    if (m_backgroundVertices)
        WriteAirplayBackgroundQuads(m_backgroundVertices, layout.background[0], layout.background[1], mirrorU, mirrorV);
    if (m_backgroundQuad.streams) m_backgroundQuad.streams->setVertexCount(12);
}

// Runs once per frame while the movie is present. It compares new data with what was stored the
// last time, then pushes everything if something changed or five frames have passed.
void CAirplayManager::UpdateHud() {
    if (!m_bMovie) return;
    // The copy must come before the reset, otherwise the second full update after a change would
    // be lost.
    sPreviousChanged = sChanged;
    sChanged = false;
    AirplayCar first;
    const int32_t cars = ask<int32_t>(airplay_manager::sHooks.carCount, 0);
    // The count is trusted just when car 0 can be read; otherwise it is 0 and the lists become
    // empty.
    m_playersNumber = cars > 0 && airplay_manager::sHooks.car && airplay_manager::sHooks.car(0, first) ? cars : 0;
    // Outside a session the count reads 0, which is one player: compared as such, a race without
    // a session is not "changed" on every frame.
    const int32_t n = ask<int32_t>(airplay_manager::sHooks.sessionPlayers, 0);
    const int32_t players = n == 0 ? 1 : n;
    if (players != m_netPlayersNumber) sChanged = true;
    m_netPlayersNumber = players;
    if (ask<bool>(airplay_manager::sHooks.host, false)) {
        // The host sends nothing while it is alone or while cars are still missing: with 3 session
        // players it waits for at least 3 cars. An sChanged set above survives this return and
        // becomes sPreviousChanged on the next frame.
        if (m_netPlayersNumber == 1) return;
        if (m_playersNumber < m_netPlayersNumber || m_playersNumber < 2) return;
    }
    const size_t count = static_cast<size_t>(m_playersNumber);
    // resize keeps the values of the last frame, which the comparisons below need, and fills new
    // entries with null or 0.
    m_playerNames.resize(count, nullptr);
    m_playerSpeeds.resize(count, 0);
    m_playerPlaces.resize(count, 0);
    m_playerLaps.resize(count, 0);
    m_playerCameraPositions.resize(count, 0);
    m_playerNitroLevels.resize(count, 0);
    // These are the panel numbers of AirplayPanelNumber. With 3 players and 6 cars, entries 3 to 5
    // are not written here.
    if (m_netPlayersNumber == 3 && count >= 3) {
        m_playerCameraPositions[0] = 1;
        m_playerCameraPositions[1] = 2;
        m_playerCameraPositions[2] = 5;
    } else if (m_netPlayersNumber == 2 && count >= 2) {
        m_playerCameraPositions[0] = 1;
        m_playerCameraPositions[1] = 4;
    } else if (m_netPlayersNumber != 2 && m_netPlayersNumber != 3) {
        for (size_t i = 0; i < count; ++i) m_playerCameraPositions[i] = static_cast<int32_t>(i) + 1;
    }
    for (int32_t i = 0; i < m_netPlayersNumber && i < kSlots && i < m_playersNumber; ++i) {
        AirplayCar car;
        if (!airplay_manager::sHooks.car || !airplay_manager::sHooks.car(i, car)) continue;
        // The movie is called when the flag flips and not on every frame. The first argument is
        // the panel number, so player 1 of two is reported as panel 4.
        if (car.wrongWay != m_wrongWay[i]) {
            m_wrongWay[i] = car.wrongWay;
            if (airplay_manager::sHooks.call)
                airplay_manager::sHooks.call("APHUDWrongWay", {swfplayer::as_value(static_cast<double>(m_playerCameraPositions[i])),
                                              swfplayer::as_value(car.wrongWay)});
        }
    }
    m_totalLaps = ask<int32_t>(airplay_manager::sHooks.raceLaps, 0);
    CAirplayHud* hud = CAirplayHud::Get();
    for (int32_t i = 0; i < m_playersNumber; ++i) {
        AirplayCar car;
        if (!airplay_manager::sHooks.car || !airplay_manager::sHooks.car(i, car)) continue;
        const double v = car.speedKmh;
        // The sign is dropped and the fraction cut off: 100 km/h gives 62.137 and shows 62, and
        // -100 shows 62 as well.
        m_playerSpeeds[i] = m_bMilesPerHour ? static_cast<int32_t>(std::fabs(std::trunc(v * 0.62137)))
                                            : static_cast<int32_t>(std::trunc(std::fabs(v)));
        // Slots beyond the six name buffers have no name of their own.
        if (i < kSlots) {
            char* buffer = m_names[i];
            if (!car.playerName.empty()) {
                std::snprintf(buffer, kNameBytes, "%s", car.playerName.c_str());
            } else if (car.defaultName.size() >= 21) {
                // A name of 21 or more characters is cut to 20 and three dots are added, so 25
                // characters become 23. A network name is limited by the buffer size alone.
                std::snprintf(buffer, kNameBytes, "%.20s...", car.defaultName.c_str());
            } else {
                std::snprintf(buffer, kNameBytes, "%s", car.defaultName.c_str());
            }
            // Stores a pointer into m_names and not a copy, so the entry follows the buffer, and
            // the buffers must outlive the list.
            m_playerNames[i] = buffer;
        }
        // A place kept by the finish presentation wins over the car's own place; 0 means that none
        // is kept.
        const int32_t held = i < CAirplayHud::kSlots ? hud->m_places[i] : 0;
        if (m_playerPlaces[i] != car.place && held == 0) sChanged = true;
        if (held != 0) {
            m_playerPlaces[i] = held;
            // Set on every frame with a kept place, changed or not, so full updates continue as
            // long as one is held.
            sChanged = true;
        } else {
            m_playerPlaces[i] = car.place;
        }
        if (m_playerLaps[i] != car.lap) sChanged = true;
        m_playerLaps[i] = car.lap;
        m_playerNitroLevels[i] = car.nitro;
    }
    sFrameCounter += 1;
    // A change on frame N sends a full update on N and N + 1. The counter restarts each time, so
    // with nothing new the next small update follows on N + 6.
    if (sFrameCounter == 5 || sChanged || sPreviousChanged) {
        if (airplay_manager::sHooks.setInt) {
            airplay_manager::sHooks.setInt("players_number", m_playersNumber);
            airplay_manager::sHooks.setInt("net_players_number", m_netPlayersNumber);
            airplay_manager::sHooks.setInt("total_laps", m_totalLaps);
        }
        if (airplay_manager::sHooks.setIntArray)
            airplay_manager::sHooks.setIntArray("player_camera_positions", m_playerCameraPositions);
        if (airplay_manager::sHooks.setIntArray) airplay_manager::sHooks.setIntArray("player_speeds", m_playerSpeeds);
        if (airplay_manager::sHooks.setStringArray) {
            std::vector<std::string> names;
            names.reserve(m_playerNames.size());
            // Cars beyond the name buffers, and cars that couldn't be read, have a null entry,
            // which has to become an empty text before a string is made from it.
            for (const char* name : m_playerNames) names.emplace_back(name ? name : "");
            airplay_manager::sHooks.setStringArray("player_names", names);
        }
        if (airplay_manager::sHooks.setIntArray) {
            airplay_manager::sHooks.setIntArray("player_places", m_playerPlaces);
            airplay_manager::sHooks.setIntArray("player_current_laps", m_playerLaps);
            airplay_manager::sHooks.setIntArray("player_nitro_levels", m_playerNitroLevels);
        }
        sFrameCounter = 0;
        // Called last, so the variables are already new when the movie reacts.
        if (airplay_manager::sHooks.call)
            airplay_manager::sHooks.call(sChanged || sPreviousChanged ? "APUpdateFull" : "APUpdateMini", {});
    }
}

// ---- drawing ----

bool CAirplayManager::InMenu() const { return ask<int32_t>(airplay_manager::sHooks.menuMode, 0) != 0; }

// Turns world positions into fractions of the map image, measured from its centre. In the New
// Orleans row (scale 310000, X offset -300) a car at x = 61000 gives (61000 - 30000) / 310000 =
// 0.1. Nothing is written unless car 0 can be read, and a car that can't be read keeps its earlier
// position.
void CAirplayManager::ComputeMapPositions() {
    const AirplayMinimapRow* row = GetAirplayMinimapRow(m_minimapIndex);
    AirplayCar car;
    if (!row || !airplay_manager::sHooks.car || !airplay_manager::sHooks.car(0, car)) return;
    const int32_t cars = ask<int32_t>(airplay_manager::sHooks.carCount, 0);
    for (int32_t i = 0; i < cars && i < kSlots; ++i) {
        if (!airplay_manager::sHooks.car(i, car)) continue;
        m_mapPositions[i][0] = (car.x + row->offsetX * 100.f) / row->scale;
        m_mapPositions[i][1] = 0.f;
        m_mapPositions[i][2] = (car.z + row->offsetZ * 100.f) / row->scale;
    }
}

// Wraps the minimap and background draws in one 2D section. Batching is off inside because the
// callbacks rewrite the same vertices and material parameters between draws, and a draw held back
// could see the later values.
template <typename Draw>
void CAirplayManager::OverlayFrame(Draw draw) {
    video::IVideoDriver* driver = Driver();
    if (!driver) return;
    driver->begin2D();
    const bool batching = driver->getOption(video::EDO_BATCHING);
    driver->setOption(video::EDO_BATCHING, false);
    draw();
    if (video::C2DRenderer* renderer = driver->get2DRenderer()) {
        // The 2D renderer's image material gets an identity texture matrix after the draws, so
        // that later images are not transformed. An id of 0xffff means the material has no such
        // parameter.
        const boost::intrusive_ptr<video::CMaterial> image = renderer->getImageMaterial(m_minimap.get(), true);
        if (image && image->getRenderer()) {
            const uint16_t id = image->getRenderer()->getParameterIDBySemantic(video::ESPT_TEXTURE_MATRIX);
            if (id != 0xffff) image->setParameter(id, 0, zorvik::core::matrix4());
        }
    }
    if (batching) driver->setOption(video::EDO_BATCHING, true);
    driver->end2D();
}

// Draws with whatever mask, matrix and image were last set on m_material, so callers set those
// first.
void CAirplayManager::DrawQuad(bool minimap) {
    video::IVideoDriver* driver = Driver();
    if (!driver) return;
    if (m_material) m_material->setTechnique(static_cast<uint8_t>(m_technique));
    driver->setMaterial(m_material, m_material ? m_material->getTechnique() : video::CMaterial::InvalidTechnique,
                        nullptr);
    const Quad& quad = minimap ? m_minimapQuad : m_backgroundQuad;
    if (!quad.streams || !quad.buffer) return;
    // These counts go with the vertex order of the writers: 4 for a strip, 12 for a list of
    // separate triangles.
    const uint32_t n = minimap ? 4 : 12;
    driver->drawMeshBuffer(quad.streams,
                           video::SPrimitiveStream(nullptr, 0, n, 0, n, video::EIT_NONE,
                                                   minimap ? video::EPT_TRIANGLE_STRIP : video::EPT_TRIANGLES),
                           0, video::IVideoDriver::NoMapReference);
}

// Draws a small image over the minimap with image u' = scale * u + e and v' = scale * v + f, where
// u and v run over the minimap quad. With scale 25 and e = -12 the image covers u from 0.48 to
// 0.52. The minimap quad must be filled already, since its corners are read back here.
void CAirplayManager::DrawMarker(float scale, float e, float f) {
    video::IVideoDriver* driver = Driver();
    if (!driver || !m_material || !m_minimapVertices || !m_markerVertices || !m_markerQuad.streams ||
        !m_markerQuad.buffer || scale <= 0.f)
        return;
    // The minimap quad: its first vertex is the right bottom corner (1, 1), its last the left top (0, 0).
    const float right = m_minimapVertices[0], bottom = m_minimapVertices[1];
    const float left = m_minimapVertices[21], top = m_minimapVertices[22];
    const float w = right - left, h = bottom - top;
    // An empty quad has nothing to draw on, and the pixel margins below divide by w and h.
    if (w <= 0.f || h <= 0.f) return;
    // The image is clamped and its border texels are clear, so outside its own square it adds
    // nothing: the square's part of the quad (two pixels wider each way) draws the same pixels as
    // the whole quad, without shading the rest of it.
    const float u0 = std::max(0.f, -e / scale - 2.f / w), u1 = std::min(1.f, (1.f - e) / scale + 2.f / w);
    const float v0 = std::max(0.f, -f / scale - 2.f / h), v1 = std::min(1.f, (1.f - f) / scale + 2.f / h);
    // A marker off the map ends here: with scale 25 and e = -37 the range would start near 1.48
    // while its end is clamped to 1.
    if (u0 >= u1 || v0 >= v1) return;
    const AirplayRect part{left + u0 * w, top + v0 * h, left + u1 * w, top + v1 * h};
    // Each cut corner gets the u and v it would have on the whole quad, so the picture neither
    // shifts nor stretches.
    writeVertex(m_markerVertices + 0, part.right, part.bottom, u1, v1);
    writeVertex(m_markerVertices + 7, part.right, part.top, u1, v0);
    writeVertex(m_markerVertices + 14, part.left, part.bottom, u0, v1);
    writeVertex(m_markerVertices + 21, part.left, part.top, u0, v0);
    m_material->setParameter(m_matrixParam, 0, textureMatrix(scale, 0.f, 0.f, scale, e, f));
    m_material->setTechnique(static_cast<uint8_t>(m_technique));
    driver->setMaterial(m_material, m_material->getTechnique(), nullptr);
    driver->drawMeshBuffer(m_markerQuad.streams,
                           video::SPrimitiveStream(nullptr, 0, 4, 0, 4, video::EIT_NONE, video::EPT_TRIANGLE_STRIP), 0,
                           video::IVideoDriver::NoMapReference);
}

void CAirplayManager::DrawBackground() {
    if (!m_material || InMenu()) return;
    OverlayFrame([this] {
        m_material->setParameter(m_maskParam, 0, m_noMask);
        const float t = m_layoutMode == 1 ? 0.f : 0.0390625f;
        // Four passes paint one image plain, mirrored in U, mirrored in V and mirrored in both.
        // With t = 0 the image spans u up to 1 / 1.875 = 0.533 and v up to 1 / 1.25 = 0.8, so each
        // pass starts from another corner and together they cover the rectangle.
        for (int p = 1; p <= 4; ++p) {
            m_material->setParameter(m_matrixParam, 0, textureMatrix(1.875f, 0.f, 0.f, 1.25f, -t, -t));
            m_material->setParameter(m_diffuseParam, 0, m_background);
            UpdateBackgroundQuads(p == 2 || p == 4, p == 3 || p == 4);
            DrawQuad(false);
        }
    });
}

void CAirplayManager::DrawExternalMinimap() {
    if (!m_material || !m_bMinimapOption) return;
    if (!ask<bool>(airplay_manager::sHooks.externalPass, false) && InMenu()) return;
    // Laid out on every draw, because the current target may differ from the one the device
    // minimap used.
    UpdateMinimapQuad();
    OverlayFrame([this] {
        ComputeMapPositions();
        m_material->setParameter(m_maskParam, 0, m_noMask);
        // A half turn about the centre: u becomes 1 - u and v becomes 1 - v, so the corner (0, 0)
        // shows the image's (1, 1). The tiny terms are the rounded sine of pi.
        zorvik::core::matrix4 turn = textureMatrix(-1.f, -8.742278e-8f, 8.742278e-8f, -1.f, 0.99999994f, 1.0f);
        m_material->setParameter(m_matrixParam, 0, turn);
        m_material->setParameter(m_diffuseParam, 0, m_minimap);
        DrawQuad(true);
        const int32_t cars = std::min<int32_t>(ask<int32_t>(airplay_manager::sHooks.carCount, 0), kSlots);
        const int32_t laps = ask<int32_t>(airplay_manager::sHooks.raceLaps, 0);
        // Counts down so that car 0 is drawn last and lies on top of the others.
        for (int32_t i = cars - 1; i >= 0; --i) {
            AirplayCar car;
            // Leaves out cars that are out of the race or have gone past the last lap.
            if (!airplay_manager::sHooks.car || !airplay_manager::sHooks.car(i, car) || car.out || car.lap > laps) continue;
            const float x = m_mapPositions[i][0], z = m_mapPositions[i][2];
            const float k = 15.151515f;
            // With 3 session players, cars 0 to 2 get their own marker and car 3 onwards gets the
            // common marker 4.
            const int marker = i < 4 && i < m_netPlayersNumber ? i : 4;
            m_material->setParameter(m_diffuseParam, 0, m_playerMarkers[marker]);
            // The constant is (k - 1) / 2, which centres the marker on the map for x = 0. In
            // general its centre lies at u = 0.5 - x, matching the turned map: x = 0.1 gives 0.4.
            DrawMarker(k, k * x - 7.0757575f, k * z - 7.0757575f);
            // Positions index the six badges; one outside 1..6 draws none.
            if (car.place >= 1 && car.place <= 6) {
                m_material->setParameter(m_diffuseParam, 0, m_badges[car.place - 1]);
                // Here 12 is (25 - 1) / 2, and the extra 1 moves the badge up by its own height,
                // 0.04 of the map, so it sits above the car's marker position.
                DrawMarker(25.f, 25.f * x - 12.f, 25.f * z + 1.f - 12.f);
            }
        }
    });
}

// Draws a zoomed map that turns with car 0, unlike the fixed full map of the external screen.
void CAirplayManager::DrawDeviceMinimap() {
    if (!m_bMinimapOption || !m_material || InMenu()) return;
    // The window changed size since the quad was laid out: it follows the view.
    if (video::IVideoDriver* driver = Driver())
        if (video::IRenderTarget* target = driver->getCurrentRenderTarget())
            if (static_cast<float>(target->getSize().Width) != m_minimapTargetW ||
                static_cast<float>(target->getSize().Height) != m_minimapTargetH)
                UpdateMinimapQuad();
    OverlayFrame([this] {
        // Must run first, because the view and the markers below read the positions it stores.
        ComputeMapPositions();
        AirplayCar first;
        const bool hasFirst = airplay_manager::sHooks.car && airplay_manager::sHooks.car(0, first);
        const float h = hasFirst ? first.heading : 0.f;
        const float a = 3.1415927f - h;
        // k is the share of the map image that the quad spans, about 24 percent. c moves the
        // centre of the view ahead of car 0 along its heading by c / k = 0.3 of the quad.
        const float k = 0.23809525f, c = 0.07142858f;
        // Degrees in single precision, back to radians and the sines in double precision.
        const float degrees = h * 180.f / 3.1415927f;
        const double rad = static_cast<double>(degrees) * 0.017453292519943295;
        const double sh = std::sin(rad), ch = std::cos(rad);
        const float px = m_mapPositions[0][0] + c * static_cast<float>(sh);
        const float pz = m_mapPositions[0][2] + c * static_cast<float>(ch);
        const float ca = std::cos(a), sa = std::sin(a);
        const TexturePtr& mask = m_mask;
        // Set once and left in place, so the markers drawn afterwards use the same mask as the
        // map.
        m_material->setParameter(m_maskParam, 0, mask);
        m_material->setParameter(m_matrixParam, 0,
                                 textureMatrix(k * ca, k * sa, -k * sa, k * ca,
                                               k * (0.5f - 0.5f * ca + 0.5f * sa) + px + 0.38095236f,
                                               k * (0.5f - 0.5f * sa - 0.5f * ca) + pz + 0.38095236f));
        m_material->setParameter(m_diffuseParam, 0, m_minimap);
        DrawQuad(true);
        const int32_t cars = std::min<int32_t>(ask<int32_t>(airplay_manager::sHooks.carCount, 0), kSlots);
        for (int32_t i = cars - 1; i >= 0; --i) {
            AirplayCar car;
            if (!airplay_manager::sHooks.car || !airplay_manager::sHooks.car(i, car) || car.out) continue;
            const float m = 6.6666665f;
            // Offsets from the view centre are divided by k to get quad units and multiplied by m
            // to get marker units. For car 0 the distance is 0.07142858 * 6.6666665 / 0.23809525 =
            // 2.
            const double dx = (m_mapPositions[i][0] - px) * m / k, dz = (m_mapPositions[i][2] - pz) * m / k;
            // The offset is turned by the heading so markers follow the rotated map, and 2.8333333
            // is (m - 1) / 2. For car 0 this gives e = -2.83 and f = -4.83 at any heading, so its
            // marker stays centred at u = 0.5, v = 0.8.
            const float e = static_cast<float>(dx * ch - dz * sh) - 2.8333333f;
            const float f = static_cast<float>(dx * sh + dz * ch) - 2.8333333f;
            m_material->setParameter(m_diffuseParam, 0, i == 0 ? m_carMarkers[0] : m_carMarkers[1]);
            DrawMarker(m, e, f);
        }
    });
}
