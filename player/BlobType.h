#pragma once
// The six body parts of the blob.

#include <cstdint>
#include <string>

enum class BlobType : int32_t
{
    Head = 0,
    Body = 1,
    ArmLeft = 2,
    ArmRight = 3,
    LegLeft = 4,
    LegRight = 5,
};
constexpr int BLOB_TYPE_COUNT = 6;

// An out-of-range value reads as its number, so logs still say which part was asked for.
inline std::string BlobTypeName(BlobType type)
{
    switch (type)
    {
    case BlobType::Head:
        return "Head";
    case BlobType::Body:
        return "Body";
    case BlobType::ArmLeft:
        return "ArmLeft";
    case BlobType::ArmRight:
        return "ArmRight";
    case BlobType::LegLeft:
        return "LegLeft";
    case BlobType::LegRight:
        return "LegRight";
    }
    return std::to_string(static_cast<int32_t>(type));
}
