// The natives the career, track, options and credits screens call for their lists and texts.
#pragma once

#include <cstdint>
#include <string>

namespace swfplayer {
struct fn_call;
}

// Three text ids per track id 1..12 (pack TrackSelectionMenu): name, country, a third text.
struct TrackTextRow {
    int32_t name;
    int32_t country;
    int32_t third;
};
extern const TrackTextRow kTrackTextTable[12];
// The row of a track id, or null for an id outside 1..12.
const TrackTextRow* FindTrackTextRow(int32_t trackId);

// The camera views of the options screen: the caption's text id and two numbers nothing reads.
struct CameraSettingRow {
    int32_t text;
    int32_t a;
    int32_t b;
};
extern const CameraSettingRow kCameraSettingTable[3];

// A text format with one text argument: the first "%s" becomes the argument, "%%" a percent
// sign; every other character (other conversions included) is kept as it is.
std::string FormatWithOneText(const std::string& format, const std::string& argument);
// The number with digit grouping, the language's word separator, then the unit (any length).
std::string FormatIntWithUnit(int32_t value, const std::string& unit);
// The career's completion as every menu shows it: CareerManager::GetCompletionPercent with the
// percent sign ("20 %"; 0 without a career).
std::string CareerCompletionText();
// A number argument as the menus pass it: truncated toward zero; NaN and infinities read 0.
int32_t NativeIntArg(const swfplayer::fn_call& fn, int n);

void NativeGetArrLockedCup(const swfplayer::fn_call& fn);
void NativeGetArrCupIsNew(const swfplayer::fn_call& fn);
void NativePassNew(const swfplayer::fn_call& fn);
void NativeGetArrCupName(const swfplayer::fn_call& fn);
void NativeGetArrSelectedCupEvents(const swfplayer::fn_call& fn);
void NativeGetStarConditionCup(const swfplayer::fn_call& fn);
void NativeGetCareerInfos(const swfplayer::fn_call& fn);
void NativeGetRaceTrackString(const swfplayer::fn_call& fn);
void NativeGetTrackName(const swfplayer::fn_call& fn);
void NativeGetTrackCountry(const swfplayer::fn_call& fn);
void NativeGetTrackState(const swfplayer::fn_call& fn);
void NativeGetRaceType(const swfplayer::fn_call& fn);
void NativeGetCameraSettings(const swfplayer::fn_call& fn);
void NativeGetAccelerationTitle(const swfplayer::fn_call& fn);
void NativeGetCreditsString(const swfplayer::fn_call& fn);
void NativeFormatIntWithUnit(const swfplayer::fn_call& fn);
