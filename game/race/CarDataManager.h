// The catalogue of pack files shared by the car and the traffic catalogues: one record per file
// with its parameters, texts and availability state, and the opening of a file at one of its
// parts. Every accessor takes indices that may come from peers: outside the records, parameters,
// pairs or texts it answers 0, "" or does nothing.
#pragma once

#include "race/CarPackFormat.h"

#include "zorvikString.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace zorvik::io {
class IReadFile;
}

struct CarData {
    // The pack file's name, opened relative to the resource folder.
    zorvik::core::stringc name;
    int32_t params[carfiles::kParamCount] = {};
    // Pair k, text j; empty: the file had none.
    std::string texts[carfiles::kTextPairCount][2];
    // 0 locked, 1 shown, 2 unlocked by stars, 3 bought.
    int32_t state = 0;
    // From the parameter part; soundId -1 when the file carries none.
    EngineSoundLayerParams rumble;
};

class CarDataManager {
public:
    // Opens a pack file by name; a new reference or null. Unset: the game's file system, after
    // the working folder is set back to the resource folder.
    using FileOpener = std::function<zorvik::io::IReadFile*(const char* name)>;

    CarDataManager() = default;
    CarDataManager(const CarDataManager&) = delete;
    CarDataManager& operator=(const CarDataManager&) = delete;
    virtual ~CarDataManager();

    // ".car": the 45 car files; anything else: the 9 traffic files. Every record starts zeroed;
    // a missing file or part leaves it so.
    void Load(const char* type);

    virtual int GetPartCount() = 0;
    virtual int GetParamPart() = 0;
    virtual int GetModelPart() = 0;
    virtual int GetTorquePart() = 0;
    virtual int GetDrivePart() = 0;
    virtual int GetPaintPart() = 0;
    virtual int GetTextPart() = 0;

    // Record i's pack file positioned at the first byte of part k (the caller drops it), or null:
    // k outside the catalogue's parts or the file's own part table, a part starting outside the
    // file, no file. partSize, when given, receives the part's length in bytes.
    zorvik::io::IReadFile* OpenPart(int i, int k, uint32_t* partSize = nullptr);

    int GetCarCount() const { return static_cast<int>(m_records.size()); }
    int32_t GetCarParam(int i, int n) const;
    void SetCarParam(int i, int n, int32_t value);
    // "" when the file had none.
    const char* GetCarText(int i, int k, int j) const;
    int32_t GetCarState(int i) const;
    void SetCarState(int i, int32_t state);
    // Null outside the records.
    const CarData* GetRecord(int i) const;

    void SetFileOpener(FileOpener opener) { m_opener = std::move(opener); }

protected:
    CarData* Record(int i);

private:
    zorvik::io::IReadFile* OpenFile(const char* name);
    void ReadParams(CarData& record, int i);
    void ReadTexts(CarData& record, int i);

    std::vector<CarData> m_records;
    FileOpener m_opener;
};

// A catalogue whose part queries answer a fixed layout (carfiles::kCarPartLayout,
// carfiles::kTrafficPartLayout).
class LayoutCarDataManager : public CarDataManager {
public:
    explicit LayoutCarDataManager(const carfiles::CarPartLayout& layout) : m_layout(layout) {}

    int GetPartCount() override { return m_layout.partCount; }
    int GetParamPart() override { return m_layout.paramPart; }
    int GetModelPart() override { return m_layout.modelPart; }
    int GetTorquePart() override { return m_layout.torquePart; }
    int GetDrivePart() override { return m_layout.drivePart; }
    int GetPaintPart() override { return m_layout.paintPart; }
    int GetTextPart() override { return m_layout.textPart; }

private:
    carfiles::CarPartLayout m_layout;
};

// Reads a drive or torque part: an 8-bit count, then that many float32 values. Values past the
// part's end are not read; false when not even the count is there.
bool ReadFloatPart(zorvik::io::IReadFile* file, uint32_t partSize, std::vector<float>& out);
