/*
 * Maps each download-preference key of the user settings file to one DLPrefs field through a
 * single table, so reading, writing and the wizard's starting values all walk the same list. Each
 * row pairs a key with a member pointer tagged by its kind (bool, int, double or text), the value
 * used when the key is read, and the value SetDefaults assigns, if any. ReadEntry and WriteEntry
 * switch on the kind to pick the matching CUserConfig call and member pointer. The constructor,
 * WriteRegistry and SetDefaults only loop over the table. Writing keeps the table order except for
 * one key, which FindEntry locates and moves.
 */
#include "core/DownloadPreferences.h"

#include <cstddef>
#include <cstring>

#include "core/Registry.h"

namespace {

// Picks which of a Member's four member pointers is filled and which CUserConfig read or write
// call is used; the switches in ReadEntry, WriteEntry and SetDefaults each handle all four kinds.
enum class Kind { Bool, Int, Double, Text };

// Where a key's value lives in the record, and its default when the key is
// absent or its value cannot be parsed.
struct Member {
    // The builders below fill only the pointer that matches this kind and leave the other three
    // null, so code must use only the pointer that kind names.
    Kind kind;
    bool DLPrefs::*b;
    int DLPrefs::*i;
    double DLPrefs::*d;
    wxString DLPrefs::*s;
    // Held as a double for every kind so one field serves them all: a bool becomes 1.0 or 0.0, and
    // an int is converted exactly, so a default of 20 is stored as 20.0 and casts back to 20.
    double readDefault;
};

// Bool(&DLPrefs::GPS_GGA, true) yields kind Bool, pointer b set, the others null and readDefault
// 1.0; constexpr lets the whole table be built at compile time.
constexpr Member Bool(bool DLPrefs::*m, bool def) { return {Kind::Bool, m, nullptr, nullptr, nullptr, def ? 1.0 : 0.0}; }
constexpr Member Int(int DLPrefs::*m, int def) { return {Kind::Int, nullptr, m, nullptr, nullptr, double(def)}; }
constexpr Member Double(double DLPrefs::*m, double def) { return {Kind::Double, nullptr, nullptr, m, nullptr, def}; }
constexpr Member Text(wxString DLPrefs::*m, const char*) { return {Kind::Text, nullptr, nullptr, nullptr, m, 0.0}; }

// The value SetDefaults puts into the field, or none.
struct Wizard {
    // When false, SetDefaults leaves the field as it is and value is not looked at.
    bool set;
    // A double for every kind, like Member::readDefault: Set(true) stores 1.0 and Set(766) stores
    // 766.0.
    double value;
};
// Set(false) and Set(true) reach here through the double parameter, so they store 0.0 and 1.0.
constexpr Wizard Set(double value) { return {true, value}; }
// The 0.0 is never read, because SetDefaults skips any row whose set is false.
constexpr Wizard Unchanged() { return {false, 0.0}; }

// One row of the table; key is the exact text of the settings key, compared byte for byte by
// IsKey.
struct Entry {
    const char* key;
    Member member;
    Wizard wizard;
};

// Every key in the order it is read. Writing follows the same order except
// that OceanData/Tides is written right after OceanData/MarisolVennetGulfStrea.
const Entry kEntries[] = {
    {"GRIB/Wind", Bool(&DLPrefs::GRIB_Wind, false), Set(false)},
    {"GRIB/Waves", Bool(&DLPrefs::GRIB_Waves, false), Set(false)},
    {"GRIB/Swell", Bool(&DLPrefs::GRIB_Swell, false), Set(false)},
    {"GRIB/SurfacePressure", Bool(&DLPrefs::GRIB_SurfacePressure, false), Set(false)},
    {"GRIB/Precipitation", Bool(&DLPrefs::GRIB_Precipitation, false), Set(false)},
    {"GRIB/CloudCover", Bool(&DLPrefs::GRIB_CloudCover, false), Set(false)},
    {"GRIB/500mb", Bool(&DLPrefs::GRIB_500mb, false), Set(false)},
    {"GRIB/AirTemperature", Bool(&DLPrefs::GRIB_AirTemperature, false), Set(false)},
    {"GRIB/LiftedIndex", Bool(&DLPrefs::GRIB_LiftedIndex, false), Set(false)},
    {"GRIB/All", Bool(&DLPrefs::GRIB_All, false), Set(false)},
    {"GRIB/Days", Int(&DLPrefs::GRIB_Days, 0), Set(0)},
    {"WxChart/SurfaceAnalysis", Bool(&DLPrefs::WxChart_SurfaceAnalysis, false), Set(false)},
    {"WxChart/500mb", Bool(&DLPrefs::WxChart_500mb, false), Set(false)},
    {"WxChart/Wind", Bool(&DLPrefs::WxChart_Wind, false), Set(false)},
    {"WxChart/SeaState", Bool(&DLPrefs::WxChart_SeaState, false), Set(false)},
    {"WxChart/WindWave", Bool(&DLPrefs::WxChart_WindWave, false), Set(false)},
    {"WxChart/CycloneAreas", Bool(&DLPrefs::WxChart_CycloneAreas, false), Set(false)},
    {"WxChart/All", Bool(&DLPrefs::WxChart_All, false), Set(false)},
    {"WxForecast/BuoyWindWave", Bool(&DLPrefs::WxForecast_BuoyWindWave, false), Set(false)},
    {"WxForecast/BuoyMet", Bool(&DLPrefs::WxForecast_BuoyMet, false), Set(false)},
    {"WxForecast/Coastal", Bool(&DLPrefs::WxForecast_Coastal, false), Set(false)},
    {"WxForecast/Offshore", Bool(&DLPrefs::WxForecast_Offshore, false), Set(false)},
    {"WxForecast/HighSeas", Bool(&DLPrefs::WxForecast_HighSeas, false), Set(false)},
    {"WxForecast/MetArea", Bool(&DLPrefs::WxForecast_MetArea, false), Set(false)},
    {"WxForecast/Canadian", Bool(&DLPrefs::WxForecast_Canadian, false), Set(false)},
    {"WxForecast/DalenMorrowBahamas", Bool(&DLPrefs::WxForecast_DalenMorrowBahamas, false), Set(false)},
    {"WxForecast/DalenMorrowCaribbean", Bool(&DLPrefs::WxForecast_DalenMorrowCaribbean, false), Set(false)},
    {"WxForecast/All", Bool(&DLPrefs::WxForecast_All, false), Set(false)},
    {"Satellite/Infrared", Bool(&DLPrefs::Satellite_Infrared, false), Set(false)},
    {"Satellite/Visible", Bool(&DLPrefs::Satellite_Visible, false), Set(false)},
    {"Satellite/WaterVapor", Bool(&DLPrefs::Satellite_WaterVapor, false), Set(false)},
    {"Satellite/WeatherOverImage", Bool(&DLPrefs::Satellite_WeatherOverImage, false), Set(false)},
    {"Satellite/Radar", Bool(&DLPrefs::Satellite_Radar, false), Set(false)},
    {"Satellite/City", Int(&DLPrefs::Satellite_City, 0), Set(0)},
    {"Satellite/CityLat", Double(&DLPrefs::Satellite_CityLat, 0.0), Set(0.0)},
    {"Satellite/CityLon", Double(&DLPrefs::Satellite_CityLon, 0.0), Set(0.0)},
    {"Satellite/CityRecID", Int(&DLPrefs::Satellite_CityRecID, 0), Unchanged()},
    {"Satellite/All", Bool(&DLPrefs::Satellite_All, false), Set(false)},
    {"OceanData/GRIBSurfaceCurrents", Bool(&DLPrefs::OceanData_GRIBSurfaceCurrents, false), Set(false)},
    {"OceanData/OceanData_Terrafin", Bool(&DLPrefs::OceanData_OceanData_Terrafin, false), Set(false)},
    {"OceanData/NavyChartsGulfStream", Bool(&DLPrefs::OceanData_NavyChartsGulfStream, false), Set(false)},
    {"OceanData/MarisolVennetGulfStrea", Bool(&DLPrefs::OceanData_MarisolVennetGulfStrea, false), Set(false)},
    {"OceanData/Ice", Bool(&DLPrefs::OceanData_Ice, false), Set(false)},
    {"OceanData/PositionReports", Bool(&DLPrefs::OceanData_PositionReports, false), Set(false)},
    {"OceanData/Tides", Bool(&DLPrefs::OceanData_Tides, false), Set(false)},
    {"OceanData/All", Bool(&DLPrefs::OceanData_All, false), Set(false)},
    {"FishingData/SurfaceTemperature", Bool(&DLPrefs::FishingData_SurfaceTemperature, false), Set(false)},
    {"FishingData/SurfaceHeight", Bool(&DLPrefs::FishingData_SurfaceHeight, false), Set(false)},
    {"FishingData/HeightAnomalies", Bool(&DLPrefs::FishingData_HeightAnomalies, false), Set(false)},
    {"FishingData/MixedLayerDepth", Bool(&DLPrefs::FishingData_MixedLayerDepth, false), Set(false)},
    {"FishingData/Salinity", Bool(&DLPrefs::FishingData_Salinity, false), Set(false)},
    {"FishingData/Prices", Bool(&DLPrefs::FishingData_Prices, false), Set(false)},
    {"FishingData/Color", Bool(&DLPrefs::FishingData_Color, false), Set(false)},
    {"FishingData/All", Bool(&DLPrefs::FishingData_All, false), Set(false)},
    {"HomeLocation/UseLastGPS", Bool(&DLPrefs::HomeLocation_UseLastGPS, true), Unchanged()},
    {"HomeLocation/CityIdx", Int(&DLPrefs::HomeLocation_CityIdx, 0), Set(766)},
    {"HomeLocation/Source", Int(&DLPrefs::HomeLocation_Source, 1), Unchanged()},
    {"HomeLocation/ManualLat", Double(&DLPrefs::HomeLocation_ManualLat, 0.0), Unchanged()},
    {"HomeLocation/ManualLon", Double(&DLPrefs::HomeLocation_ManualLon, 0.0), Unchanged()},
    {"HomeLocation/GPSLat", Double(&DLPrefs::HomeLocation_GPSLat, -1.0), Unchanged()},
    {"HomeLocation/GPSLon", Double(&DLPrefs::HomeLocation_GPSLon, -1.0), Unchanged()},
    {"HomeLocation/CityLat", Double(&DLPrefs::HomeLocation_CityLat, -1.0), Unchanged()},
    {"HomeLocation/CityLon", Double(&DLPrefs::HomeLocation_CityLon, -1.0), Unchanged()},
    {"HomeLocation/ContentBox", Int(&DLPrefs::HomeLocation_ContentBox, 20), Set(15)},
    {"HomeLocation/IconIdx", Int(&DLPrefs::HomeLocation_IconIdx, 0), Set(0)},
    {"GPS/Port", Text(&DLPrefs::GPS_Port, ""), Unchanged()},
    {"GPS/Baud", Int(&DLPrefs::GPS_Baud, 0), Set(4800)},
    {"GPS/StopBits", Int(&DLPrefs::GPS_StopBits, 1), Unchanged()},
    {"GPS/DataBits", Int(&DLPrefs::GPS_DataBits, 1), Unchanged()},
    {"GPS/Parity", Int(&DLPrefs::GPS_Parity, 0), Unchanged()},
    {"GPS/PortIdx", Int(&DLPrefs::GPS_PortIdx, 0), Unchanged()},
    {"GPS/BaudIdx", Int(&DLPrefs::GPS_BaudIdx, 0), Set(1)},
    {"GPS/StopBitsIdx", Int(&DLPrefs::GPS_StopBitsIdx, 1), Unchanged()},
    {"GPS/DataBitsIdx", Int(&DLPrefs::GPS_DataBitsIdx, 1), Unchanged()},
    {"GPS/ParityIdx", Int(&DLPrefs::GPS_ParityIdx, 0), Unchanged()},
    {"GPS/GGA", Bool(&DLPrefs::GPS_GGA, true), Unchanged()},
    {"GPS/GLL", Bool(&DLPrefs::GPS_GLL, true), Unchanged()},
    {"GPS/RMC", Bool(&DLPrefs::GPS_RMC, true), Unchanged()},
    {"GPS/TimeOutIdx", Int(&DLPrefs::GPS_TimeOutIdx, 1), Unchanged()},
    {"GPS/TimeOutSecs", Int(&DLPrefs::GPS_TimeOutSecs, 1), Unchanged()},
    {"GPS/SourceIdx", Int(&DLPrefs::GPS_SourceIdx, 1), Set(0)},
    {"GPS/UpdateHome", Bool(&DLPrefs::GPS_UpdateHome, true), Unchanged()},
    {"GPS/PlotHome", Bool(&DLPrefs::GPS_PlotHome, true), Unchanged()},
    {"WizPrefs/GRIB_Wind_GFS", Bool(&DLPrefs::WizPrefs_GRIB_Wind_GFS, false), Set(true)},
    {"WizPrefs/GRIB_Wind_NMG", Bool(&DLPrefs::WizPrefs_GRIB_Wind_NMG, false), Set(false)},
    {"WizPrefs/GRIB_Wind_WW3", Bool(&DLPrefs::WizPrefs_GRIB_Wind_WW3, false), Set(true)},
    {"WizPrefs/GRIB_Wind_Med", Bool(&DLPrefs::WizPrefs_GRIB_Wind_Med, false), Set(false)},
    {"WizPrefs/GRIB_Wind_Baltic", Bool(&DLPrefs::WizPrefs_GRIB_Wind_Baltic, false), Set(false)},
    {"WizPrefs/GRIB_Wind_Barents", Bool(&DLPrefs::WizPrefs_GRIB_Wind_Barents, false), Set(false)},
    {"WizPrefs/GRIB_Wind_NorthSea", Bool(&DLPrefs::WizPrefs_GRIB_Wind_NorthSea, false), Set(false)},
    {"WizPrefs/GRIB_Wind_Polar", Bool(&DLPrefs::WizPrefs_GRIB_Wind_Polar, false), Set(false)},
    {"WizPrefs/GRIB_Wind_Continent,", Bool(&DLPrefs::WizPrefs_GRIB_Wind_Continent, false), Set(false)},
    {"WizPrefs/GRIB_Wave_GFS", Bool(&DLPrefs::WizPrefs_GRIB_Wave_GFS, false), Set(false)},
    {"WizPrefs/GRIB_Wave_NMG", Bool(&DLPrefs::WizPrefs_GRIB_Wave_NMG, false), Set(false)},
    {"WizPrefs/GRIB_Wave_WW3", Bool(&DLPrefs::WizPrefs_GRIB_Wave_WW3, false), Set(true)},
    {"WizPrefs/GRIB_Wave_Med", Bool(&DLPrefs::WizPrefs_GRIB_Wave_Med, false), Set(false)},
    {"WizPrefs/GRIB_Wave_Baltic", Bool(&DLPrefs::WizPrefs_GRIB_Wave_Baltic, false), Set(false)},
    {"WizPrefs/GRIB_Wave_Barents", Bool(&DLPrefs::WizPrefs_GRIB_Wave_Barents, false), Set(false)},
    {"WizPrefs/GRIB_Wave_NorthSea", Bool(&DLPrefs::WizPrefs_GRIB_Wave_NorthSea, false), Set(false)},
    {"WizPrefs/GRIB_Wave_Polar", Bool(&DLPrefs::WizPrefs_GRIB_Wave_Polar, false), Set(false)},
    {"WizPrefs/GRIB_Wave_Continent", Bool(&DLPrefs::WizPrefs_GRIB_Wave_Continent, false), Set(false)},
    {"WizPrefs/GRIB_SurfacePressure_GFS", Bool(&DLPrefs::WizPrefs_GRIB_SurfacePressure_GFS, false), Set(true)},
    {"WizPrefs/GRIB_SurfacePressure_NMG", Bool(&DLPrefs::WizPrefs_GRIB_SurfacePressure_NMG, false), Set(false)},
    {"WizPrefs/GRIB_SurfacePressure_Polar", Bool(&DLPrefs::WizPrefs_GRIB_SurfacePressure_Polar, false), Set(false)},
    {"WizPrefs/GRIB_SurfacePressure_Continent", Bool(&DLPrefs::WizPrefs_GRIB_SurfacePressure_Continent, false), Set(false)},
    {"WizPrefs/GRIB_500mb_GFS", Bool(&DLPrefs::WizPrefs_GRIB_500mb_GFS, false), Set(true)},
    {"WizPrefs/GRIB_500mb_NMG", Bool(&DLPrefs::WizPrefs_GRIB_500mb_NMG, false), Set(false)},
    {"WizPrefs/GRIB_500mb_Polar", Bool(&DLPrefs::WizPrefs_GRIB_500mb_Polar, false), Set(false)},
    {"WizPrefs/GRIB_500mb_Continent", Bool(&DLPrefs::WizPrefs_GRIB_500mb_Continent, false), Set(false)},
    {"WizPrefs/GRIB_CloudCover_GFS", Bool(&DLPrefs::WizPrefs_GRIB_CloudCover_GFS, false), Set(true)},
    {"WizPrefs/GRIB_CloudCover_NMG", Bool(&DLPrefs::WizPrefs_GRIB_CloudCover_NMG, false), Set(false)},
    {"WizPrefs/GRIB_CloudCover_Polar", Bool(&DLPrefs::WizPrefs_GRIB_CloudCover_Polar, false), Set(false)},
    {"WizPrefs/GRIB_CloudCover_Continent", Bool(&DLPrefs::WizPrefs_GRIB_CloudCover_Continent, false), Set(false)},
    {"WizPrefs/GRIB_Precipitation_GFS", Bool(&DLPrefs::WizPrefs_GRIB_Precipitation_GFS, false), Set(true)},
    {"WizPrefs/GRIB_Precipitation_NMG", Bool(&DLPrefs::WizPrefs_GRIB_Precipitation_NMG, false), Set(false)},
    {"WizPrefs/GRIB_Precipitation_Polar", Bool(&DLPrefs::WizPrefs_GRIB_Precipitation_Polar, false), Set(false)},
    {"WizPrefs/GRIB_Precipitation_Continent", Bool(&DLPrefs::WizPrefs_GRIB_Precipitation_Continent, false), Set(false)},
    {"WizPrefs/GRIB_AirTemp_GFS", Bool(&DLPrefs::WizPrefs_GRIB_AirTemp_GFS, false), Set(true)},
    {"WizPrefs/GRIB_AirTemp_NMG", Bool(&DLPrefs::WizPrefs_GRIB_AirTemp_NMG, false), Set(false)},
    {"WizPrefs/GRIB_AirTemp_Polar", Bool(&DLPrefs::WizPrefs_GRIB_AirTemp_Polar, false), Set(false)},
    {"WizPrefs/GRIB_AirTemp_Continent", Bool(&DLPrefs::WizPrefs_GRIB_AirTemp_Continent, false), Set(false)},
    {"WizPrefs/OFD_SurfaceCurrents_Terrafin", Bool(&DLPrefs::WizPrefs_OFD_SurfaceCurrents_Terrafin, false), Set(false)},
    {"WizPrefs/OFD_SurfaceCurrents_NOAA", Bool(&DLPrefs::WizPrefs_OFD_SurfaceCurrents_NOAA, false), Set(false)},
    {"WizPrefs/OFD_SurfaceCurrents_Miami", Bool(&DLPrefs::WizPrefs_OFD_SurfaceCurrents_Miami, false), Set(true)},
    {"WizPrefs/OFD_SurfaceCurrents_GLBOCN", Bool(&DLPrefs::WizPrefs_OFD_SurfaceCurrents_GLBOCN, false), Set(true)},
    {"WizPrefs/OFD_SurfaceCurrents_GHRSST", Bool(&DLPrefs::WizPrefs_OFD_SurfaceCurrents_GHRSST, false), Set(false)},
    {"WizPrefs/OFD_SurfaceTemp_Terrafin", Bool(&DLPrefs::WizPrefs_OFD_SurfaceTemp_Terrafin, false), Set(false)},
    {"WizPrefs/OFD_SurfaceTemp_NOAA", Bool(&DLPrefs::WizPrefs_OFD_SurfaceTemp_NOAA, false), Set(false)},
    {"WizPrefs/OFD_SurfaceTemp_Miami", Bool(&DLPrefs::WizPrefs_OFD_SurfaceTemp_Miami, false), Set(true)},
    {"WizPrefs/OFD_SurfaceTemp_GLBOCN", Bool(&DLPrefs::WizPrefs_OFD_SurfaceTemp_GLBOCN, false), Set(true)},
    {"WizPrefs/OFD_SurfaceTemp_GHRSST", Bool(&DLPrefs::WizPrefs_OFD_SurfaceTemp_GHRSST, false), Set(false)},
    {"WizPrefs/OFD_SurfaceHeight_Terrafin", Bool(&DLPrefs::WizPrefs_OFD_SurfaceHeight_Terrafin, false), Set(false)},
    {"WizPrefs/OFD_SurfaceHeight_NOAA", Bool(&DLPrefs::WizPrefs_OFD_SurfaceHeight_NOAA, false), Set(false)},
    {"WizPrefs/OFD_SurfaceHeight_Miami", Bool(&DLPrefs::WizPrefs_OFD_SurfaceHeight_Miami, false), Set(true)},
    {"WizPrefs/OFD_SurfaceHeight_GLBOCN", Bool(&DLPrefs::WizPrefs_OFD_SurfaceHeight_GLBOCN, false), Set(true)},
    {"WizPrefs/OFD_SurfaceHeight_GHRSST", Bool(&DLPrefs::WizPrefs_OFD_SurfaceHeight_GHRSST, false), Set(false)},
    {"WizPrefs/OFD_MixedLayerDepth_Terrafin", Bool(&DLPrefs::WizPrefs_OFD_MixedLayerDepth_Terrafin, false), Set(false)},
    {"WizPrefs/OFD_MixedLayerDepth_NOAA", Bool(&DLPrefs::WizPrefs_OFD_MixedLayerDepth_NOAA, false), Set(true)},
    {"WizPrefs/OFD_MixedLayerDepth_Miami", Bool(&DLPrefs::WizPrefs_OFD_MixedLayerDepth_Miami, false), Set(false)},
    {"WizPrefs/OFD_MixedLayerDepth_GLBOCN", Bool(&DLPrefs::WizPrefs_OFD_MixedLayerDepth_GLBOCN, false), Set(false)},
    {"WizPrefs/OFD_MixedLayerDepth_GHRSST", Bool(&DLPrefs::WizPrefs_OFD_MixedLayerDepth_GHRSST, false), Set(false)},
    {"WizPrefs/OFD_Salinity_Terrafin", Bool(&DLPrefs::WizPrefs_OFD_Salinity_Terrafin, false), Set(false)},
    {"WizPrefs/OFD_Salinity_NOAA", Bool(&DLPrefs::WizPrefs_OFD_Salinity_NOAA, false), Set(false)},
    {"WizPrefs/OFD_Salinity_Miami", Bool(&DLPrefs::WizPrefs_OFD_Salinity_Miami, false), Set(true)},
    {"WizPrefs/OFD_Salinity_GLBOCN", Bool(&DLPrefs::WizPrefs_OFD_Salinity_GLBOCN, false), Set(false)},
    {"WizPrefs/OFD_Salinity_GHRSST", Bool(&DLPrefs::WizPrefs_OFD_Salinity_GHRSST, false), Set(false)},
    {"WizPrefs/IncludeAnimations", Bool(&DLPrefs::WizPrefs_IncludeAnimations, false), Set(false)},
    {"WizPrefs/Background", Bool(&DLPrefs::WizPrefs_Background, false), Set(false)},
    {"WizPrefs/GRIBRes", Bool(&DLPrefs::WizPrefs_GRIBRes, false), Set(false)},
};

// Counts the rows at compile time.
constexpr size_t kEntryCount = sizeof(kEntries) / sizeof(kEntries[0]);
// Fails the build when a row is added or removed without this number changing, so a change to the
// table has to be made on purpose.
static_assert(kEntryCount == 149, "one entry per download-preference key");

// Passes the row's default as the second argument of the read call: a bool gets readDefault !=
// 0.0, so 1.0 gives true, and an int gets readDefault cast back to int, so 20.0 gives 20.
void ReadEntry(DLPrefs& prefs, const CUserConfig& file, const Entry& e)
{
    const Member& m = e.member;
    switch (m.kind) {
    case Kind::Bool: prefs.*m.b = file.ReadBool(e.key, m.readDefault != 0.0); break;
    case Kind::Int: prefs.*m.i = file.ReadInt(e.key, static_cast<int>(m.readDefault)); break;
    case Kind::Double: prefs.*m.d = file.ReadDouble(e.key, m.readDefault); break;
    // Text reads always pass an empty wxString as their fallback; readDefault plays no part for
    // text.
    case Kind::Text: prefs.*m.s = file.ReadText(e.key, wxString()); break;
    }
}

// Takes no default: whatever the field holds is written under the key, with the write call that
// matches the field's kind.
void WriteEntry(const DLPrefs& prefs, CUserConfig& file, const Entry& e)
{
    const Member& m = e.member;
    switch (m.kind) {
    case Kind::Bool: file.WriteBool(e.key, prefs.*m.b); break;
    case Kind::Int: file.WriteInt(e.key, prefs.*m.i); break;
    case Kind::Double: file.WriteDouble(e.key, prefs.*m.d); break;
    case Kind::Text: file.WriteText(e.key, prefs.*m.s); break;
    }
}

// An exact, case-sensitive comparison, so the trailing comma in "WizPrefs/GRIB_Wind_Continent," is
// part of that key.
bool IsKey(const Entry& e, const char* key)
{
    return std::strcmp(e.key, key) == 0;
}

// Linear search through the table that returns the first row whose key matches, or nullptr. The
// pointer points into kEntries, so callers can compare it with the address of a row they reach by
// iterating the same array.
const Entry* FindEntry(const char* key)
{
    for (const Entry& e : kEntries)
        if (IsKey(e, key))
            return &e;
    return nullptr;
}

} // namespace

// The in-class initializers run first; each row then overwrites its field from a settings file
// object made here, with the row's read default passed along.
DLPrefs::DLPrefs()
{
    CUserConfig file;
    for (const Entry& e : kEntries)
        ReadEntry(*this, file, e);
}

DLPrefs::~DLPrefs() = default;

// Makes its own settings file object and passes it to the overload, so every key goes through that
// one object.
void DLPrefs::WriteRegistry()
{
    CUserConfig file;
    WriteRegistry(file);
}

// Writes each row once, in table order, except OceanData/Tides. That row is skipped at its own
// place and written right after OceanData/MarisolVennetGulfStrea, so the group comes out as
// GRIBSurfaceCurrents, OceanData_Terrafin, NavyChartsGulfStream, MarisolVennetGulfStrea, Tides,
// Ice, PositionReports, All.
void DLPrefs::WriteRegistry(CUserConfig& file) const
{
    const Entry* tides = FindEntry("OceanData/Tides");
    for (const Entry& e : kEntries) {
        // Row addresses are compared, not keys, because tides points into kEntries; if the lookup
        // found nothing, no row is skipped.
        if (&e == tides)
            continue;
        WriteEntry(*this, file, e);
        // The tides test keeps a null pointer from being written and moves nothing when the key is
        // not in the table; since MarisolVennetGulfStrea appears once, Tides is written exactly
        // once.
        if (tides && IsKey(e, "OceanData/MarisolVennetGulfStrea"))
            WriteEntry(*this, file, *tides);
    }
}

// Only rows with a wizard value change their fields, so HomeLocation_CityIdx becomes 766,
// HomeLocation_ContentBox 15 and GPS_Baud 4800, while Satellite_CityRecID, HomeLocation_Source and
// the manual, GPS and city coordinates keep what they hold. Nothing is written to the settings
// file.
void DLPrefs::SetDefaults()
{
    for (const Entry& e : kEntries) {
        if (!e.wizard.set)
            continue;
        const Member& m = e.member;
        switch (m.kind) {
        // A bool comes back from the double by != 0.0, so Set(true) gives true; an int is cast,
        // and every int value in the table converts back exactly.
        case Kind::Bool: this->*m.b = e.wizard.value != 0.0; break;
        case Kind::Int: this->*m.i = static_cast<int>(e.wizard.value); break;
        case Kind::Double: this->*m.d = e.wizard.value; break;
        // The only text row, GPS/Port, has no wizard value, and a text field would be left
        // untouched even if it had one.
        case Kind::Text: break;
        }
    }
}
