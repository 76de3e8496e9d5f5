// The race's second screen: the layout of the race on a screen (modes 1 to 5), the overlay quads
// of that layout, the overlay textures and the minimap material, the data feed of the overview
// movie "Airplay_screen.swf" (menu id 30) and the three overlay drawings (panel backgrounds, the
// external minimap with markers and badges, the device's rotating minimap). Main thread only.
#pragma once

#include "core/Singleton.h"

#include "swfplayer/as_value.h"
#include "video/IBuffer.h"

#include <boost/intrusive_ptr.hpp>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace zorvik::collada {
class CColladaFactory;
} // namespace zorvik::collada
namespace zorvik::video {
class CMaterial;
class CVertexStreams;
class ITexture;
class IVideoDriver;
} // namespace zorvik::video

// What the overlay reads of one race car.
struct AirplayCar {
    float x = 0.f, z = 0.f;  // world position
    float heading = 0.f;     // radians; the driving direction is (sin h, cos h) in x, z
    float speedKmh = 0.f;    // displayed speed (signed)
    int32_t lap = 0;
    int32_t place = 0;       // race position, 1 = leading
    int32_t nitro = 0;
    bool wrongWay = false;
    bool out = false;        // out of the race
    std::string playerName;  // stored player name (empty for none)
    std::string defaultName; // the car's default display name
};

// The rest of the game as the second screen sees it. The game installs every entry
// (InstallAirplayGameHooks); tests install stand-ins. An unset entry reads as nothing: no driver,
// no cars, one session player, no movie.
struct AirplayHooks {
    std::function<zorvik::video::IVideoDriver*()> driver;
    std::function<int32_t()> carCount;
    std::function<bool(int32_t index, AirplayCar& out)> car;
    std::function<int32_t()> sessionPlayers; // NetworkManager::GetPlayerCount
    std::function<bool()> host;              // this device hosts the session
    std::function<int32_t()> raceLaps;
    std::function<int32_t()> menuMode;       // the top state's in-game menu state (0 none)
    std::function<bool()> externalPass;      // the external screen is being drawn
    std::function<int32_t()> speedUnit;      // profile speed unit: 0 km/h, else mph
    std::function<bool()> minimapOption;     // profile "mini_map_option"
    std::function<int32_t()> trackLocation;  // location number of the loaded track (1 .. 12)
    std::function<std::string()> trackName;  // the location's display name
    std::function<bool()> lowResolution;     // render target at most 480 x 320
    std::function<zorvik::collada::CColladaFactory*()> colladaFactory; // the game's object factory
    // The overview movie (menu id 30).
    std::function<bool()> movieLoaded;
    std::function<void(int32_t controller, int32_t value)> setUseState;
    std::function<void(const char* method, const std::vector<swfplayer::as_value>& args)> call;
    std::function<void(const char* variable, int32_t value)> setInt;
    std::function<void(const char* variable, const std::vector<int32_t>& values)> setIntArray;
    std::function<void(const char* variable, const std::vector<std::string>& values)> setStringArray;
};
AirplayHooks& GetAirplayHooks();
void ResetAirplayHooks();
// The game's entries: cars of the current track scene, the network manager, the profile, the
// track list and the movie manager.
void InstallAirplayGameHooks();

// Screen rectangle in pixels, origin top left; all zero is empty.
struct AirplayRect {
    float left = 0.f, top = 0.f, right = 0.f, bottom = 0.f;
    bool empty() const { return left == 0.f && top == 0.f && right == 0.f && bottom == 0.f; }
};
struct AirplayLayout {
    AirplayRect minimap;
    AirplayRect background[2];
};
// The quads of a layout mode on a render target of w x h (s: 1 on a low-resolution screen, else
// 0.5); unknown modes and mode 4 give empty quads.
AirplayLayout ComputeAirplayLayout(int32_t mode, float w, float h, bool lowResolution);
// Vertex writers (7 floats a vertex: x, y, z, u0, v0, u1, v1).
void WriteAirplayMinimapQuad(float* vertices, const AirplayRect& r);
void WriteAirplayBackgroundQuads(float* vertices, const AirplayRect& first, const AirplayRect& second, bool mirrorU,
                                 bool mirrorV);

// One row of the minimap table (by location number - 1).
struct AirplayMinimapRow {
    const char* format; // texture name with "%s" for the resolution suffix
    float scale;
    float offsetX, offsetZ;
};
constexpr int kAirplayMinimapRows = 12;
const AirplayMinimapRow* GetAirplayMinimapRow(int32_t index);
// The location text table: per location number 1 .. 12 (the minimap table's order) the text ids of
// its name, country and description (pack TrackSelectionMenu); null outside the table.
const int32_t* GetLocationTexts(int32_t location);
// Panel number of a player slot for a session player count (3: 1, 2, 5; 2: 1, 4; else slot + 1).
int32_t AirplayPanelNumber(int32_t slot, int32_t sessionPlayers);

class CAirplayManager : public Singleton<CAirplayManager> {
public:
    static constexpr int32_t kMovieId = 30;
    static constexpr int32_t kController = 6;
    static constexpr const char* kControllerPath = "airplayMovieclipController";
    static constexpr int kSlots = 6;
    static constexpr int kNameBytes = 128;
    static constexpr uint32_t kVertexBytes = 28;

    CAirplayManager();
    ~CAirplayManager() override;
    CAirplayManager(const CAirplayManager&) = delete;
    CAirplayManager& operator=(const CAirplayManager&) = delete;

    void SetLayoutMode(int32_t mode);
    void SetUnits();
    void InitFlashHud();
    void LoadRaceResources(int32_t trackIndex);
    void ReleaseRaceResources();
    void UpdateHud();
    void UpdateMinimapQuad();
    void UpdateBackgroundQuads(bool mirrorU, bool mirrorV);
    void CreateQuadBuffers();

    void DrawBackground();
    void DrawExternalMinimap();
    void DrawDeviceMinimap();

    int32_t GetLayoutMode() const { return m_layoutMode; }
    bool IsFlashReady() const { return m_bFlashReady; }
    bool IsMilesPerHour() const { return m_bMilesPerHour; }
    bool GetMinimapOption() const { return m_bMinimapOption; }
    int32_t GetMinimapIndex() const { return m_minimapIndex; }
    int32_t GetPlayersNumber() const { return m_playersNumber; }
    int32_t GetNetPlayersNumber() const { return m_netPlayersNumber; }
    int32_t GetTotalLaps() const { return m_totalLaps; }
    const std::vector<char*>& GetPlayerNames() const { return m_playerNames; }
    const std::vector<int32_t>& GetPlayerSpeeds() const { return m_playerSpeeds; }
    const std::vector<int32_t>& GetPlayerPlaces() const { return m_playerPlaces; }
    const std::vector<int32_t>& GetPlayerLaps() const { return m_playerLaps; }
    const std::vector<int32_t>& GetPlayerCameraPositions() const { return m_playerCameraPositions; }
    const std::vector<int32_t>& GetPlayerNitroLevels() const { return m_playerNitroLevels; }
    const char* GetNameBuffer(int slot) const { return slot >= 0 && slot < kSlots ? m_names[slot] : nullptr; }
    // Held slots (tests): minimap, mask, background, own/other markers, player markers, badges.
    int32_t CountLoadedTextures() const;
    bool HasMinimapMaterial() const { return m_material != nullptr; }
    zorvik::video::CMaterial* GetMinimapMaterial() const { return m_material.get(); }
    zorvik::video::ITexture* GetMinimapTexture() const { return m_minimap.get(); }
    // The mapped vertices of the quads (28 bytes each), null before CreateQuadBuffers.
    const float* GetMinimapVertices() const { return m_minimapVertices; }
    const float* GetBackgroundVertices() const { return m_backgroundVertices; }
    uint32_t GetMinimapVertexCount() const;
    uint32_t GetBackgroundVertexCount() const;
    const float* GetMapPosition(int car) const { return car >= 0 && car < kSlots ? m_mapPositions[car] : nullptr; }

    // The feed's program-wide state (changed, previous changed, frame counter) back to 0.
    static void ResetFeedState();

private:
    struct Quad {
        boost::intrusive_ptr<zorvik::video::CVertexStreams> streams;
        boost::intrusive_ptr<zorvik::video::IBuffer> buffer;
        zorvik::video::SMappedBuffer mapping;
    };
    using TexturePtr = boost::intrusive_ptr<zorvik::video::ITexture>;

    zorvik::video::IVideoDriver* Driver() const;
    void CreateQuad(Quad& quad, uint32_t vertices, float*& pointer);
    void ComputeMapPositions();
    void ReleaseTexture(TexturePtr& slot);
    void LoadTexture(TexturePtr& slot, const char* name, int wrap, bool nearest);
    // The overlay frame around draw: 2D mode, batching off and restored, the image material's
    // texture matrix reset.
    template <typename Draw>
    void OverlayFrame(Draw draw);
    void DrawQuad(bool minimap);
    // A marker on the minimap: the image through (u', v') = (scale·u + e, scale·v + f) of the
    // minimap quad's coordinates, drawn over only the part of the quad the image covers.
    void DrawMarker(float scale, float e, float f);
    bool InMenu() const;

    bool m_wrongWay[kSlots] = {};
    char m_names[kSlots][kNameBytes] = {};
    int32_t m_totalLaps = 0;
    int32_t m_playersNumber = 0;
    int32_t m_netPlayersNumber = 1;
    std::vector<char*> m_playerNames;
    std::vector<int32_t> m_playerSpeeds;
    std::vector<int32_t> m_playerPlaces;
    std::vector<int32_t> m_playerLaps;
    std::vector<int32_t> m_playerCameraPositions;
    std::vector<int32_t> m_playerNitroLevels;
    bool m_bMovie = false;
    int32_t m_minimapIndex = -1;
    bool m_bMinimapOption = false;
    bool m_bFlashReady = false;
    bool m_bMilesPerHour = false;
    TexturePtr m_minimap, m_mask, m_background;
    TexturePtr m_carMarkers[2];
    TexturePtr m_playerMarkers[5];
    TexturePtr m_badges[6];
    TexturePtr m_noMask;
    boost::intrusive_ptr<zorvik::video::CMaterial> m_material;
    float m_mapPositions[kSlots][3] = {};
    Quad m_minimapQuad;
    float* m_minimapVertices = nullptr;
    Quad m_backgroundQuad;
    float* m_backgroundVertices = nullptr;
    Quad m_markerQuad;
    float* m_markerVertices = nullptr;
    uint16_t m_technique = 0;
    uint16_t m_maskParam = 0xffff, m_matrixParam = 0xffff, m_diffuseParam = 0xffff;
    int32_t m_layoutMode = 0;
    // The target size the minimap quad was laid out for: the device's view may change size.
    float m_minimapTargetW = 0.f, m_minimapTargetH = 0.f;
};
