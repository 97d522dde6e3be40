#pragma once

#include <string>

namespace vorla {

// The address of the update manifest ("…/latest.json"): the build's default unless
// VORLA_UPDATE_ENDPOINT names another. Empty when neither is set.
std::string update_endpoint();

// The public key update packages must be signed with, as the base64 form of a minisign
// public-key file: the build's key unless VORLA_UPDATE_PUBLIC_KEY gives another (tests sign
// with keys of their own).
std::string update_public_key();

}  // namespace vorla
