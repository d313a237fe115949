#pragma once
// The six body parts of the blob.

#include "platform/core/EnumNames.h"

#include <cstdint>
#include <iterator>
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
    constexpr const char* NAMES[] = {"Head", "Body", "ArmLeft", "ArmRight", "LegLeft", "LegRight"};
    static_assert(std::size(NAMES) == BLOB_TYPE_COUNT);
    const char* name = sq::EnumName(NAMES, type, nullptr);
    return name ? name : std::to_string(static_cast<int32_t>(type));
}
