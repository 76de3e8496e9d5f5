// The pack files of the two catalogues, by record index. Shared by the game and the content tool,
// so neither the car descriptions nor the tool repeat a name.
#pragma once

namespace carfiles {

// Sizes the array below. Raising it without adding a name would leave a null pointer in the last
// entry; adding a name without raising it does not compile.
constexpr int kCarFileCount = 45;
constexpr int kTrafficFileCount = 9;

// The position here is the record index, and CarManager's kCarTrackingCodes runs in the same
// order, so inserting or moving a name shifts the tracking codes against the cars. The strings are
// used to open the files, so their spelling and mixed capitals must stay as the files have them.
inline constexpr const char* kCarFileNames[kCarFileCount] = {
    "AstonMartin_DBSVolante_2010.car",  "AstonMartin_One77_2010.car",     "AstonMartin_V12_Vantage_2010.car",
    "Audi_R8GT_2010.car",               "Audi_RS3_2010.car",              "Audi_RS5_2010.car",
    "Audi_S5_2010.car",                 "Audi_TT_RS_2010.car",            "Beantley_GTSuperSport_2010.car",
    "Bentley_Continental_2010.car",     "Bentley_Speed8_2010.car",        "BMW_M3GTS_2010.car",
    "BMW_M6_2007.car",                  "BMW_Z4M_2010.car",               "Bugatti_Veyron_GS_2010.car",
    "Canam_Spyder_2010.car",            "Citroen_Survolt_2010.car",       "DeLorean_DMC-12_1988.car",
    "Ducati_1198_2010.car",             "Ducati_Hypermotard_2010.car",    "Ferrari_california_2010.car",
    "Ferrari_430Scuderia_2010.car",     "Ferrari_458Italia_2010.car",     "Ferrari_599GTO_2010.car",
    "Ferrari_Enzo_2011.car",            "Fiat_500Abarth_2010.car",        "Ford_MustangGT500_2010.car",
    "KTM_RC8_2010.car",                 "KTM_X-BOW_2010.car",             "Lamborghini_Estoque_2010.car",
    "Lamborghini_LP570_2011.car",       "Lamborghini_LP670_2010.car",     "Maserati_GranTurismoS_2010.car",
    "Mclaren_mp4_12c_2010.car",         "Mercedes_C63Amg_2010.car",       "mercedes_DTM_2010.car",
    "Mercedes_SLRMoss_2010.car",        "BMW_Mini_2010.car",              "Nissan_370Znismo_2010.car",
    "Nissan_GT-R_2010.car",             "Pagani_Zonda_Cinque_2010.car",   "RUF_3400K_2010.car",
    "RUF_911RT12_2010.car",             "RUF_CTR3_2010.car",              "Tesla_Roadster_2010.car",
};

// Numbered from 0 on its own, apart from the cars: index 3 is "taxi.traffic" here and a different
// file in the list above.
inline constexpr const char* kTrafficFileNames[kTrafficFileCount] = {
    "Forklift.traffic",         "hatch.traffic",          "suv.traffic",
    "taxi.traffic",             "TrafficBarracuda.traffic", "TrafficCorola.traffic",
    "TrafficPlymouth.traffic",  "TrafficTruck.traffic",   "van.traffic",
};

} // namespace carfiles
