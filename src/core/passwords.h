#pragma once
// Passwords are kept only as salted hashes (never in the clear, never logged).
#include "store/store.h"

#include <string>

namespace koeki::core {

std::string hashPassword(const std::string& password);
bool verifyPassword(const std::string& password, const std::string& hash);

inline constexpr const char* kDefaultUserPassword = "4817";

enum class PasswordKind { User, ViewOnly, Master };

// Sets (or with an empty text clears) one of the installation's passwords in headM.
void setPassword(store::Store& store, PasswordKind kind, const std::string& password);
bool hasPassword(store::Store& store, PasswordKind kind);

// A unit's password (BUMON) in the current data path.
void setUnitPassword(store::Store& store, int unit, const std::string& password);

} // namespace koeki::core
