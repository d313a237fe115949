#pragma once
// The addresses the screens open outside the game: the game's page in the app store and the
// privacy policy. Both hosts are settings; what reaches the platform's open-an-address call is
// built and checked here, never handed to a shell.

#include <optional>
#include <string>
#include <string_view>

namespace StoreLink
{
// Letters, digits and hyphens in dot-separated labels of 1-63 bytes (no hyphen at either end),
// 253 bytes at most: no scheme, port, user, path or anything a URL parser could read otherwise.
bool IsPlainHostName(std::string_view host);
// Every byte but A-Z a-z 0-9 - . _ ~ as %XX.
std::string PercentEncode(std::string_view text);
// https://HOST/store/apps/details?id=PACKAGE, or none (with `problem` saying why) for a host that
// is not a plain host name or an empty package.
std::optional<std::string> StorePageAddress(std::string_view host, std::string_view package,
                                            std::string& problem);
// The setting ("storeHost" launch option), else the constants' default.
std::string StoreHost();
// Opens the store page of this application; a bad host setting is one error and nothing opens.
bool OpenStorePage();
// The setting ("privacyPolicy" launch option), else the constants' default.
std::string PrivacyPolicyAddress();
bool OpenPrivacyPolicy();
} // namespace StoreLink
