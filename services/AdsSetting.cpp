/*
 * Turns a JSON document into an AdsSetting, all or nothing. Members are read into a local record
 * while type errors collect in a list; only an empty list lets the record replace out, and
 * otherwise error gets the first problem and out stays untouched.
 */
#include "services/AdsSetting.h"

#include "platform/json/JsonFields.h"

#include <nlohmann/json.hpp>

using namespace sq;

bool AdsSetting::Read(const nlohmann::json& doc, AdsSetting& out, std::string& error)
{
    if (!doc.is_object())
    {
        error = std::string(RESOURCE_PATH) + ": expected an object, got " + doc.type_name();
        return false;
    }
    // Each read below passes the member's current value as its fallback, which is how a missing
    // member keeps its default.
    AdsSetting read;
    JsonFields::Problems problems;
    read.googleRewardUnitIdAndroid =
        JsonFields::ReadString(doc, "googleRewardUnitIdAndroid", read.googleRewardUnitIdAndroid, &problems);
    read.googleInterstitialUnitIdAndroid = JsonFields::ReadString(
        doc, "googleInterstitialUnitIdAndroid", read.googleInterstitialUnitIdAndroid, &problems);
    read.googleRewardUnitIdIphone =
        JsonFields::ReadString(doc, "googleRewardUnitIdIphone", read.googleRewardUnitIdIphone, &problems);
    read.googleInterstitialUnitIdIphone = JsonFields::ReadString(
        doc, "googleInterstitialUnitIdIphone", read.googleInterstitialUnitIdIphone, &problems);
    read.debug = JsonFields::ReadBool(doc, "debug", read.debug, &problems);
    // An element of the wrong type is left out by the reader; it still makes the asset bad.
    if (auto it = doc.find("testDeviceIds"); it != doc.end() && !it->is_null())
    {
        if (!it->is_array())
            problems.push_back(std::string("field \"testDeviceIds\": expected an array of strings, got ") +
                               it->type_name());
        else
            for (const auto& id : *it)
                if (!id.is_string())
                {
                    // One entry is enough to reject the document, so ["a", 5, 6] reports a single
                    // problem. A null list is treated like a missing one.
                    problems.push_back("field \"testDeviceIds\": expected strings only");
                    break;
                }
        read.testDeviceIds = JsonFields::ReadStringArray(doc, "testDeviceIds", read.testDeviceIds);
    }
    if (!problems.empty())
    {
        // Problems are in reading order, so a bad reward identifier is named ahead of a bad device
        // list.
        error = std::string(RESOURCE_PATH) + ": " + problems.front();
        return false;
    }
    out = std::move(read);
    return true;
}
