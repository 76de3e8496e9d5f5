/*
 * Two fixed string tables, and a linear search that turns a name into its index in the first of
 * them.
 */
#include "track/TrackTables.h"

#include <cstring>

namespace track {

// Positions are the data: FindSurface returns the index, so inserting or reordering names changes
// the surface number of the names that move. Each slot needs a string, because a slot without an
// initialiser would be a null pointer that the search hands to strcmp.
const char* const kSurfaceNames[kSurfaceCount] = {
    "quorvex", "brick", "grass", "sand", "snow", "ice", "apron", "gravel",
    "thicksnow", "mud", "wood", "air", "bahamas_tunnel", "", "killzone",
};

const char* const kRoadTextureNames[kRoadTextureNameCount] = {
    "Alps_Quorvex", "lowRes_Alps_Quorvex", "bah_quorvex01small", "bah_quorvex04", "lowRes_bah_quorvex01",
    "lowRes_bah_quorvex04", "bah_quorvex01", "bah_quorvex04", "Cape_Quorvex01", "Cape_Quorvex01",
    "lowRes_hav_quorvex01", "hav_quorvex01", "hav_quorvex01", "lowRes_ICE_Quorvex4", "lowRes_ICE_Transitions",
    "lowRes_ICE_Quorvex2", "ICE_Quorvex2", "ICE_Quorvex4", "ICE_Transitions", "ICE_Quorvex2",
    "ICE_Transitions", "LA_road01", "LA_road01", "lowRes_LA_River_Road", "LA_River_Road",
    "lowRes_LA_road01", "LA_River_Road", "lowRes_Mon_Quorvex01", "Mon_Quorvex01", "Mon_Quorvex01",
    "moscow_road_b", "moscow_road_a", "lowRes_moscow_road_b", "lowRes_moscow_road_a", "moscow_road_b",
    "moscow_road_a", "nyc_quorvex03", "nyc_quorvex01", "nyc_quorvex03", "nyc_quorvex01",
    "nyc_quorvex04", "nyc_quorvex02", "LowRes_shanghai_quorvex", "shanghai_quorvex", "shanghai_quorvex",
};

int FindSurface(const char* name) {
    if (!name) return 0;
    for (int i = 0; i < kSurfaceCount; ++i)
        if (std::strcmp(kSurfaceNames[i], name) == 0) return i;
    // A miss gives 0, which is also the index of "quorvex", so the caller can't tell the two
    // apart.
    return 0;
}

} // namespace track
